// A host in a few lines: open the database, install what is missing of the
// schema, write what a deployment holds where it lacks it, then walk a new
// backup job through its life and print each step. Run again on a kept
// folder it does the same with the next job. The library's own log goes to
// jm.log beside main.db, from the opening on.
//
//     jm_demo [folder]     (a temporary folder, removed at the end, by default)
#include "Db/KMDBSchema.h"
#include "examples/JobLife.h"
#include "platform/db/Database.h"
#include "platform/log/EvDebug.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

int fail(const char* what, int rc)
{
    std::fprintf(stderr, "jm_demo: %s failed: %s\n", what, DBtable::getErrorStr(rc).c_str());
    return 1;
}

class Printer : public joblife::Observer {
public:
    bool wantsDetail() const override { return true; }
    void onStep(const char* step, const std::string& detail) override
    {
        std::printf("%2d. %-22s %s\n", ++m_count, step, detail.c_str());
    }

private:
    int m_count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 && argv[1][0] ? argv[1] : "";
    const bool temporary = folder.empty();
    if (temporary) {
        char pattern[] = "/tmp/jm_demo_XXXXXX";
        folder = mkdtemp(pattern);
    }
    // The log file first: opening logs too (a rebuild of the text indexes
    // for another collator version, say). A folder that cannot be made is
    // the opening's failure to report.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    EvDebug::setLogFile(folder + "/jm.log");
    kmdb::DatabaseOptions options;
    options.folder = folder;
    if (int rc = kmdb::openDatabase(options))
        return fail("opening the database", rc);
    std::string error;
    if (int rc = kmdb::installSchema(&error))
        return fail(("installing the schema: " + error).c_str(), rc);
    if (int rc = joblife::seedDeployment(&error))
        return fail(("writing the deployment rows: " + error).c_str(), rc);
    std::printf("database in %s: schema installed; zorbit %d, client %d, subclient %d of agent type %d, "
                "the phases of its backup\n",
                folder.c_str(), joblife::kZorbit, joblife::kClientId, joblife::kAppId, joblife::kAppType);

    Printer printer;
    joblife::LifeResult result;
    joblife::LifeOptions life;
    life.suspendedSeconds = 2;
    const bool ok = joblife::runJobLife(&printer, result, life);
    if (!ok)
        std::fprintf(stderr, "jm_demo: job %lld, step \"%s\" failed: %s\n", result.jobId, result.failedStep,
                     result.why.c_str());
    else
        std::printf("job %lld: no live row left\n", result.jobId);

    EvDebug::setLogFile("");
    kmdb::closeDatabase();
    if (temporary)
        std::system(("rm -rf '" + folder + "'").c_str());
    else
        std::printf("the library's log: %s/jm.log\n", folder.c_str());
    return ok ? 0 : 1;
}
