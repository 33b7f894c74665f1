// A second process for the job-id tests.
//   jm_child ids <folder> <count>
//       asks for <count> job ids, prints each on a line, then "done".
#include "Db/KMDBSchema.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[1]) != "ids")
        return 2;
    kmdb::DatabaseOptions options;
    options.folder = argv[2];
    options.writerTimeoutMs = 60000;
    int rc = kmdb::openDatabase(options);
    if (rc == 0)
        rc = kmdb::installSchema();
    if (rc != 0) {
        std::fprintf(stderr, "open: %d %s\n", rc, DBtable::getErrorStr(rc).c_str());
        return 3;
    }
    JMAppMgr mgr;
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
        std::printf("%lld\n", mgr.getNextJobID());
    std::printf("done\n");
    std::fflush(stdout);
    kmdb::closeDatabase();
    return 0;
}
