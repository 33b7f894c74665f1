// The move of an earlier history file's rows into the main file.
#include "platform/db/HistoryMove.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TextCollationUpgrade.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace kmdb {

int moveHistoryFile(Connection& conn, const std::string& folder)
{
    const std::string path = folder + "/history.db";
    // With no history.db there is nothing to move, which is the usual case once the move has run.
    if (access(path.c_str(), F_OK) != 0)
        return DB_OK;
    sqlite3* db = conn.db();
    int rc = DB_OK;
    // The error text is saved before ROLLBACK and DETACH and set again after them, so the caller
    // sees the step that failed.
    auto failed = [&](const char* step) {
        appendLastError(rc, std::string("moving history.db into main.db: ") + step);
        const std::string error = lastErrorDetail(rc);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DETACH DATABASE kmdb_old_history", nullptr, nullptr, nullptr);
        setLastError(rc, error);
        return rc;
    };
    if ((rc = conn.exec(("ATTACH DATABASE '" + escapeSqlText(path) + "' AS kmdb_old_history").c_str())) != DB_OK)
        return failed("attach");
    if ((rc = conn.exec("BEGIN IMMEDIATE")) != DB_OK)
        return failed("begin");
    sqlite3_stmt* tables = nullptr;
    // The third column is 0 when main.db has no table of that name. If prepare fails, tables stays
    // null and the error is read at the check below.
    sqlite3_prepare_v2(db,
                       "SELECT t.name, t.sql, (SELECT COUNT(*) FROM main.sqlite_master m WHERE m.type = 'table' "
                       "AND m.name = t.name) FROM kmdb_old_history.sqlite_master t WHERE t.type = 'table' AND "
                       "t.name NOT LIKE 'sqlite%'",
                       -1, &tables, nullptr);
    // The statements are gathered first and run only after the listing has been finalized and
    // checked.
    std::vector<std::string> moves;
    while (tables && sqlite3_step(tables) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        const unsigned char* ddl = sqlite3_column_text(tables, 1);
        // A table main.db lacks is created, with the text collation, before its INSERT, so the
        // copy has a target.
        if (sqlite3_column_int(tables, 2) == 0 && ddl)
            moves.push_back(withTextCollation(name, reinterpret_cast<const char*>(ddl)));
        moves.push_back("INSERT INTO main." + quotedSqlName(name) + " SELECT * FROM kmdb_old_history." +
                        quotedSqlName(name));
    }
    const int read = tables ? sqlite3_finalize(tables) : sqlite3_errcode(db);
    if (read != SQLITE_OK) {
        rc = mapSqliteResult(read, db);
        return failed("read");
    }
    for (const std::string& sql : moves)
        if ((rc = conn.exec(sql.c_str())) != DB_OK)
            return failed("copy");
    // The rows are in main.db once this commit succeeds; nothing after it can undo them.
    if ((rc = conn.exec("COMMIT")) != DB_OK)
        return failed("commit");
    // The results are ignored because the copy has already been committed.
    sqlite3_exec(db, "PRAGMA kmdb_old_history.wal_checkpoint(TRUNCATE); DETACH DATABASE kmdb_old_history", nullptr,
                 nullptr, nullptr);
    // The rename makes a later call find no history.db and return at once.
    if (std::rename(path.c_str(), (path + ".moved").c_str()) != 0) {
        setLastError(DB_STORAGE, "cannot rename history.db after moving its rows");
        return DB_STORAGE;
    }
    // Removes the WAL and shared-memory files still named after the old path.
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    return DB_OK;
}

} // namespace kmdb
