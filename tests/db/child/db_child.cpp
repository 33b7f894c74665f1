// A second process for the multi-process tests of the database layer.
//   db_child write <folder> <firstJob> <count> <timeoutMs>
//       commits <count> jobs, each a transaction writing a live row and its
//       history row; prints "committed N deadlocks D errors E" at the end.
//   db_child hold <folder> <ms>
//       opens a transaction, prints "holding", keeps it <ms>, commits.
//   db_child loop <folder> <firstJob>
//       commits job after job (live and history row together) until killed.
#include "Db/KMDBSchema.h"
#include "Db/Tbl/JMJobStats.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int writeJob(int job, DBtran* tran)
{
    JMJobStats live(tran);
    live.getDataPtr()->jobId = job;
    live.getDataPtr()->zorbitId = 2;
    live.getDataPtr()->status = 1;
    int rc = live.rowInsert(true);
    if (rc != 0)
        return rc;
    JMJobInfoHistory hist(tran);
    hist.getDataPtr()->jobId = job;
    hist.getDataPtr()->zorbitId = 2;
    hist.getDataPtr()->createTime = job;
    return hist.rowInsert(true);
}

int commitJob(int job)
{
    DBtran tran;
    int rc = tran.startTran();
    if (rc != 0)
        return rc;
    rc = writeJob(job, &tran);
    if (rc != 0) {
        tran.rollbackTran();
        return rc;
    }
    return tran.commitTran(false);
}

int open(const char* folder, int timeoutMs)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = timeoutMs;
    int rc = kmdb::openDatabase(options);
    if (rc == 0)
        rc = kmdb::installSchema();
    if (rc != 0)
        std::fprintf(stderr, "open: %d %s\n", rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const char* folder = argv[2];
    if (mode == "write" && argc == 6) {
        if (open(folder, std::atoi(argv[5])) != 0)
            return 3;
        const int first = std::atoi(argv[3]), count = std::atoi(argv[4]);
        int committed = 0, deadlocks = 0, errors = 0;
        for (int job = first; job < first + count; ++job) {
            const int rc = commitJob(job);
            if (rc == 0)
                ++committed;
            else if (rc == DB_DEADLOCK)
                ++deadlocks;
            else {
                ++errors;
                std::fprintf(stderr, "job %d: %d %s\n", job, rc, DBtable::getErrorStr(rc).c_str());
            }
        }
        std::printf("committed %d deadlocks %d errors %d\n", committed, deadlocks, errors);
        kmdb::closeDatabase();
        return 0;
    }
    if (mode == "hold" && argc == 4) {
        if (open(folder, 30000) != 0)
            return 3;
        DBtran tran;
        if (tran.startTran() != 0 || writeJob(1, &tran) != 0)
            return 4;
        std::printf("holding\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        return tran.commitTran(false) == 0 ? 0 : 5;
    }
    if (mode == "loop" && argc == 4) {
        if (open(folder, 30000) != 0)
            return 3;
        std::printf("looping\n");
        std::fflush(stdout);
        for (int job = std::atoi(argv[3]);; ++job)
            if (commitJob(job) != 0)
                return 6;
    }
    return 2;
}
