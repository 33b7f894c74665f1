// The refusals of executeNative, and the reading of a whole text before its
// first statement runs. The reading prepares each statement on a private
// empty in-memory connection, never on the caller's: a flag PRAGMA acts as
// it is prepared, and a statement prepared on the caller's connection
// before those ahead of it have run would act out of turn. A statement that
// does not prepare there (it names the caller's tables, or a table the text
// creates) is no transaction control or savepoint, which SQLite prepares
// without any schema; the reading goes on from its end as SQLite's parser
// finds it (StatementEnds.h). One pass: every statement is read once.
#include "platform/db/NativeRefusals.h"

#include "platform/db/AfterFork.h"
#include "platform/db/Errors.h"
#include "platform/db/NoCancel.h"
#include "platform/db/StatementEnds.h"

#include <sqlite3.h>

namespace kmdb {

namespace {

const char* const kEndedByDBtran =
    "a DBtran's transaction is ended by its commitTran or rollbackTran, not by plain SQL";
const char* const kOuterLevel = "the savepoint was opened outside the innermost open DBtran: it is released or "
                                "rolled back to only once that DBtran has ended";

// A private in-memory connection to read statements on: nothing of the
// caller's is there, and a PRAGMA is not prepared at all (some act on the
// whole process as they are prepared, a temporary folder say).
class ScratchReader {
public:
    ScratchReader()
    {
        NoCancel hold;
        sqliteHandleOpening();
        m_rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
        if (m_rc == SQLITE_OK)
            sqlite3_set_authorizer(m_db, authorize, this);
    }
    ~ScratchReader()
    {
        NoCancel hold;
        sqlite3_close_v2(m_db);
        sqliteHandleGone();
    }
    ScratchReader(const ScratchReader&) = delete;
    ScratchReader& operator=(const ScratchReader&) = delete;

    // 0, or the code of the failure to open (the thread's last error set).
    int opened() const { return m_rc == SQLITE_OK ? DB_OK : mapSqliteResult(m_rc, m_db); }

    // Reads the statement at *next and moves *next past it; false when it
    // does not prepare here. *stmt is null for blanks or a comment.
    bool read(const char** next, sqlite3_stmt** stmt, ParsedStatement* parsed)
    {
        NoCancel hold;
        m_parsed = parsed;
        const int rc = sqlite3_prepare_v2(m_db, *next, -1, stmt, next);
        m_parsed = nullptr;
        if (rc != SQLITE_OK)
            return false;
        if (*stmt && sqlite3_stmt_isexplain(*stmt))
            *parsed = ParsedStatement(); // shows what the statement would do, does none of it
        return true;
    }

private:
    static int authorize(void* arg, int action, const char* a, const char* b, const char*, const char*)
    {
        if (action == SQLITE_PRAGMA)
            return SQLITE_DENY;
        auto* self = static_cast<ScratchReader*>(arg);
        if (self->m_parsed)
            noteParse(*self->m_parsed, action, a, b);
        return SQLITE_OK;
    }

    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
    ParsedStatement* m_parsed = nullptr;
};

// What the statements of a text meet as they run, followed as they are read.
struct Reading {
    std::vector<NativeSavepoint> open; // the caller's savepoints
    int depth = 0;                     // DBtran levels
    bool rolledBack = false;           // a plain-SQL transaction SQLite rolled back, outside a DBtran
};

// Why the statement is refused where the reading stands, or null. *stop is
// set when the statement's own turn answers first (the refusals of a
// transaction SQLite rolled back, which end the text there).
const char* refusalOf(Reading& r, const ParsedStatement& parsed, bool readOnly, bool* stop)
{
    if (r.rolledBack) {
        if (parsed.control == NativeControl::Rollback)
            r.rolledBack = false;
        else if (parsed.control != NativeControl::None || !readOnly)
            *stop = true;
        if (*stop)
            return nullptr;
    }
    if (r.depth == 0)
        return layersName(parsed) ? kLayersSavepointName : nullptr;
    if (const char* why = refusalInside(parsed, r.open, r.depth))
        return why;
    followSavepoints(r.open, parsed, r.depth);
    return nullptr;
}

} // namespace

const char* const kLayersSavepointName =
    "savepoints named kmdb_... are the layer's own: plain SQL does not open, release or roll back to them";

void noteParse(ParsedStatement& p, int action, const char* a, const char* b)
{
    if (action == SQLITE_TRANSACTION && a) {
        p.control = a[0] == 'B' ? NativeControl::Begin : a[0] == 'C' ? NativeControl::Commit : NativeControl::Rollback;
    } else if (action == SQLITE_SAVEPOINT && a && b) {
        p.savepoint = a[0] == 'B'                  ? SavepointOp::Open
                      : a[0] == 'R' && a[1] == 'E' ? SavepointOp::Release
                                                   : SavepointOp::RollbackTo;
        p.name = b;
    } else if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && a &&
               sqlite3_strnicmp(a, "sqlite_", 7) != 0) {
        p.writes = true; // not the schema's own rows, which CREATE and DROP write whole or not at all
    }
}

bool endsSavepoint(const ParsedStatement& parsed)
{
    return parsed.savepoint == SavepointOp::Release || parsed.savepoint == SavepointOp::RollbackTo;
}

// SQLite compares savepoint names without regard to ASCII case.
bool layersName(const ParsedStatement& parsed)
{
    return parsed.savepoint != SavepointOp::None && sqlite3_strnicmp(parsed.name.c_str(), "kmdb_", 5) == 0;
}

size_t newestNamed(const std::vector<NativeSavepoint>& open, const std::string& name)
{
    for (size_t i = open.size(); i-- > 0;)
        if (sqlite3_stricmp(open[i].name.c_str(), name.c_str()) == 0)
            return i;
    return open.size();
}

// Ending a savepoint ends every one newer, so one ended from an outer level
// (or the layer's own) would take an inner level's savepoint with it, and
// that level's rollback would undo less than it says, or fail.
const char* refusalInside(const ParsedStatement& parsed, const std::vector<NativeSavepoint>& open, int depth)
{
    if (parsed.control != NativeControl::None)
        return kEndedByDBtran;
    if (layersName(parsed))
        return kLayersSavepointName;
    if (endsSavepoint(parsed)) {
        const size_t at = newestNamed(open, parsed.name);
        if (at < open.size() && open[at].depth < depth)
            return kOuterLevel;
    }
    return nullptr;
}

void followSavepoints(std::vector<NativeSavepoint>& open, const ParsedStatement& parsed, int depth)
{
    if (parsed.savepoint == SavepointOp::Open) {
        open.push_back({parsed.name, depth});
    } else if (endsSavepoint(parsed)) {
        const size_t at = newestNamed(open, parsed.name);
        if (at < open.size())
            open.resize(parsed.savepoint == SavepointOp::Release ? at : at + 1);
    }
}

int refuseNative(const char* why)
{
    setLastError(DB_MISUSE, why);
    return DB_MISUSE;
}

int refuseTextAhead(const Connection& conn, const char* sql)
{
    // A text of one statement is checked as that statement comes, before
    // it runs.
    if (!*statementStart(statementEnd(sql)))
        return DB_OK;
    ScratchReader scratch;
    if (const int rc = scratch.opened())
        return rc;
    Reading reading;
    reading.depth = conn.txDepth;
    if (conn.txDepth > 0)
        reading.open = conn.nativeSavepoints;
    else
        reading.rolledBack = conn.nativeRolledBack;
    const char* next = sql;
    while (*next) {
        ParsedStatement parsed;
        sqlite3_stmt* stmt = nullptr;
        const char* const at = next;
        if (!scratch.read(&next, &stmt, &parsed)) {
            next = statementEnd(at);
            continue;
        }
        if (!stmt)
            continue; // blanks or a comment
        const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
        sqlite3_finalize(stmt);
        bool stop = false;
        if (const char* why = refusalOf(reading, parsed, readOnly, &stop))
            return refuseNative(why);
        if (stop)
            break;
    }
    return DB_OK;
}

} // namespace kmdb
