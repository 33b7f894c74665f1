#pragma once
// What every bench program starts from: a fresh database with the whole
// schema in a folder of its own, and set-up statements that stop the bench
// when they fail rather than measure a half-made database.
#include "Db/KMDBSchema.h"
#include "platform/db/Database.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

// Opens the database in a new folder under /tmp named after the bench; the folder.
inline std::string openFreshDatabase(const char* name)
{
    std::string pattern = std::string("/tmp/jmdb_bench_") + name + "_XXXXXX";
    const char* folder = mkdtemp(&pattern[0]);
    kmdb::DatabaseOptions options;
    options.folder = folder ? folder : "";
    if (folder == nullptr || kmdb::openDatabase(options) != 0 || kmdb::installSchema() != 0) {
        std::fprintf(stderr, "cannot create the bench database in %s\n", options.folder.c_str());
        std::exit(1);
    }
    return options.folder;
}

// Runs SQLite-dialect set-up SQL; a failure ends the program.
inline void run(const std::string& sql)
{
    std::string error;
    if (kmdb::executeNative(sql, &error) != 0) {
        std::fprintf(stderr, "bench set-up failed: %s\n%s\n", error.c_str(), sql.c_str());
        std::exit(1);
    }
}

inline void closeAndRemove(const std::string& folder)
{
    kmdb::closeDatabase();
    if (folder.rfind("/tmp/jmdb_bench_", 0) == 0)
        (void)std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace bench
