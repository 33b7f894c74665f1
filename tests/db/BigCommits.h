#pragma once
// Commits large enough to pass the checkpoint mark alone, and what the tests
// read of the log they leave.
#include "platform/db/Checkpoint.h"
#include "platform/db/Database.h"

#include <string>
#include <sys/stat.h>

// Rows of one page each (4,000 bytes of a 4 KB page), enough that one
// commit writes the checkpoint mark's frames and some.
constexpr int kBigCommitRows = kmdb::kCheckpointFrames + 100;

inline int makeBigRows() { return kmdb::executeNative("CREATE TABLE IF NOT EXISTS big_rows (k INTEGER PRIMARY KEY, v BLOB)"); }

// One commit of kBigCommitRows new rows.
inline int bigCommit()
{
    return kmdb::executeNative("INSERT INTO big_rows (v) SELECT randomblob(4000) FROM (WITH RECURSIVE n(k) AS "
                               "(SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
                               std::to_string(kBigCommitRows) + ") SELECT k FROM n)");
}

// Bytes in the log file, 0 when there is none.
inline long long logFileBytes(const std::string& folder)
{
    struct stat st {};
    return ::stat((folder + "/main.db-wal").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}
