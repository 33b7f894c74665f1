// A host in a few lines: open a fresh database, install the schema, write a
// job's rows and read them back through the generated families.
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBSchema.h"
#include "Db/Tbl/APP_Zorbit.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/db/Database.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static int fail(const char* what, int rc)
{
    std::fprintf(stderr, "jm_demo: %s failed: %s\n", what, DBtable::getErrorStr(rc).c_str());
    return 1;
}

int main(int argc, char** argv)
{
    std::string folder = argc > 1 && argv[1][0] ? argv[1] : "";
    if (folder.empty()) {
        char pattern[] = "/tmp/jm_demo_XXXXXX";
        folder = mkdtemp(pattern);
    }
    kmdb::DatabaseOptions options;
    options.folder = folder;
    if (int rc = kmdb::openDatabase(options))
        return fail("opening the database", rc);
    std::string error;
    if (int rc = kmdb::installSchema(&error))
        return fail(("installing the schema: " + error).c_str(), rc);
    std::printf("database in %s, schema installed\n", folder.c_str());

    // The local zorbit and one job, in one transaction.
    DBtran tran;
    if (int rc = tran.startTran())
        return fail("starting a transaction", rc);
    APP_Zorbit zorbit(&tran);
    zorbit.getDataPtr()->number = 5;
    kmstrcpy(zorbit.getDataPtr()->aliasName, "local zorbit", sizeof zorbit.getDataPtr()->aliasName);
    if (int rc = zorbit.rowInsert(true))
        return fail("inserting the zorbit", rc);
    for (int jobId = 101; jobId <= 103; ++jobId) {
        JMJobStats job(&tran);
        job.getDataPtr()->jobId = jobId;
        job.getDataPtr()->zorbitId = zorbit.getDataPtr()->id;
        job.getDataPtr()->status = 1;
        job.getDataPtr()->opType = 4;
        if (int rc = job.rowInsert(true))
            return fail("inserting a job", rc);
    }
    if (int rc = tran.commitTran(false))
        return fail("committing", rc);
    std::printf("zorbit %d written, jobs 101-103 written\n", zorbit.getDataPtr()->id);

    // One row by key, then a count through the generic row-count cursor.
    JMJobStats job(nullptr);
    job.getDataPtr()->jobId = 102;
    job.getDataPtr()->zorbitId = zorbit.getDataPtr()->id;
    job.setPrimaryWhere();
    job.setIsolationType(4);
    if (int rc = getOneRow(&job, false, -1, 0))
        return fail("reading job 102", rc);
    std::printf("job %d: status %d, operation type %d\n", job.getDataPtr()->jobId, job.getDataPtr()->status,
                job.getDataPtr()->opType);

    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues("JMJobStats", "status = 1 AND opType = 4");
    if (int rc = getOneRow(&count, false, -1, 0))
        return fail("counting jobs", rc);
    std::printf("%d active backup jobs\n", count.getDataPtr()->rowCount);

    kmdb::closeDatabase();
    if (argc <= 1)
        std::system(("rm -rf '" + folder + "'").c_str());
    std::printf("done\n");
    return 0;
}
