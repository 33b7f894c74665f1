// Table-valued functions the library's SQL calls, as SQLite virtual tables
// (eponymous: used as GetAppTypesForAppGroup(g, f) and SplitIDs(list)).
#include "platform/db/TableFunctions.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <initializer_list>

namespace kmdb {

namespace {

// GetAppTypesForAppGroup(appGroup, flag): the agent types that belong to an
// application group, from APP_AppGroupAppType. The flag is accepted and not
// used: no caller passes anything but 0.
struct AppGroupTable {
    // Must stay the first member, so the sqlite3_vtab pointer SQLite hands back (cur->pVtab) can
    // be cast to the whole struct.
    sqlite3_vtab base;
    // The connection the table was connected on; appGroupFilter prepares its inner query here.
    sqlite3* db;
};

struct AppGroupCursor {
    sqlite3_vtab_cursor base;
    // The inner SELECT; finalized at the start of every filter and on close, so a cursor holds at
    // most one.
    sqlite3_stmt* stmt;
    sqlite3_int64 rowid;
    bool eof;
    sqlite3_value* args[2]; // appGroup and flag as given, for the hidden columns
};

// Column numbers in the order of the declared table; the hidden columns 1 and 2 are read from
// args[col - 1].
enum { kColAppTypeId = 0, kColAppGroup = 1, kColFlag = 2 };

int appGroupConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    // The HIDDEN columns make appGroup and flag the arguments of the call
    // GetAppTypesForAppGroup(g, f).
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(appTypeId INTEGER, appGroup HIDDEN, flag HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = static_cast<AppGroupTable*>(sqlite3_malloc(sizeof(AppGroupTable)));
    if (!t)
        return SQLITE_NOMEM;
    // Zeroed so zErrMsg and the other base fields start empty.
    std::memset(t, 0, sizeof *t);
    t->db = db;
    *out = &t->base;
    return SQLITE_OK;
}

int appGroupDisconnect(sqlite3_vtab* vtab)
{
    sqlite3_free(vtab);
    return SQLITE_OK;
}

int appGroupBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    // idxNum bit 1: appGroup given, bit 2: flag given; argv in that order.
    int next = 1;
    info->idxNum = 0;
    // appGroup is looked at first, so it always gets argvIndex 1 when present and flag takes the
    // next number: with both given idxNum is 3 and argv is (appGroup, flag); with flag alone
    // idxNum is 2 and flag is argv[0].
    for (int column : {kColAppGroup, kColFlag})
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& c = info->aConstraint[i];
            if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == column) {
                info->aConstraintUsage[i].argvIndex = next++;
                // SQLite does not recheck these equalities; the inner query applies appGroup, and
                // flag is therefore checked nowhere.
                info->aConstraintUsage[i].omit = 1;
                info->idxNum |= column == kColAppGroup ? 1 : 2;
                break;
            }
        }
    // Makes the planner favour a plan that supplies appGroup.
    info->estimatedCost = (info->idxNum & 1) ? 10 : 1000;
    return SQLITE_OK;
}

int appGroupOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<AppGroupCursor*>(sqlite3_malloc(sizeof(AppGroupCursor)));
    if (!c)
        return SQLITE_NOMEM;
    // Zeroed so closing a cursor that was never filtered finalizes and frees only null pointers.
    std::memset(c, 0, sizeof *c);
    *out = &c->base;
    return SQLITE_OK;
}

int appGroupClose(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<AppGroupCursor*>(cur);
    sqlite3_finalize(c->stmt);
    sqlite3_value_free(c->args[0]);
    sqlite3_value_free(c->args[1]);
    sqlite3_free(c);
    return SQLITE_OK;
}

int appGroupStep(AppGroupCursor* c)
{
    const int rc = sqlite3_step(c->stmt);
    c->eof = rc != SQLITE_ROW;
    ++c->rowid;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int appGroupFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<AppGroupCursor*>(cur);
    auto* t = reinterpret_cast<AppGroupTable*>(cur->pVtab);
    // Filter may run again on the same cursor, so the previous statement and saved arguments are
    // dropped first.
    sqlite3_finalize(c->stmt);
    c->stmt = nullptr;
    sqlite3_value_free(c->args[0]);
    sqlite3_value_free(c->args[1]);
    c->args[0] = c->args[1] = nullptr;
    int arg = 0;
    // Copied because argv lives only during this call, while appGroupColumn returns the values for
    // the hidden columns later.
    if ((idxNum & 1) && arg < argc)
        c->args[0] = sqlite3_value_dup(argv[arg++]);
    if ((idxNum & 2) && arg < argc)
        c->args[1] = sqlite3_value_dup(argv[arg++]);
    // Without appGroup, every app type of every group, each once.
    const char* sql = (idxNum & 1) ? "SELECT DISTINCT appTypeId FROM APP_AppGroupAppType WHERE appGroupId = ?1 "
                                    "ORDER BY appTypeId"
                                  : "SELECT DISTINCT appTypeId FROM APP_AppGroupAppType ORDER BY appTypeId";
    const int rc = sqlite3_prepare_v2(t->db, sql, -1, &c->stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied with sqlite3_mprintf because SQLite frees zErrMsg with
        // sqlite3_free.
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
        return rc;
    }
    // Only the query with an appGroup has a ?1.
    if (c->args[0])
        sqlite3_bind_value(c->stmt, 1, c->args[0]);
    c->rowid = 0;
    // Leaves the cursor on its first row, or at eof if there is none.
    return appGroupStep(c);
}

int appGroupNext(sqlite3_vtab_cursor* cur) { return appGroupStep(reinterpret_cast<AppGroupCursor*>(cur)); }
int appGroupEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<AppGroupCursor*>(cur)->eof; }

int appGroupColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    auto* c = reinterpret_cast<AppGroupCursor*>(cur);
    // Column 0 comes from the inner statement's current row; the hidden columns give back the
    // arguments as passed, or NULL if none was.
    if (col == kColAppTypeId)
        sqlite3_result_value(ctx, sqlite3_column_value(c->stmt, 0));
    else if (c->args[col - 1])
        sqlite3_result_value(ctx, c->args[col - 1]);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int appGroupRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<AppGroupCursor*>(cur)->rowid;
    return SQLITE_OK;
}

sqlite3_module makeAppGroupModule()
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof m);
    // With no xCreate the module is usable only eponymously, under the name it is registered with.
    m.xConnect = appGroupConnect; // eponymous only: no xCreate
    m.xBestIndex = appGroupBestIndex;
    m.xDisconnect = appGroupDisconnect;
    m.xOpen = appGroupOpen;
    m.xClose = appGroupClose;
    m.xFilter = appGroupFilter;
    m.xNext = appGroupNext;
    m.xEof = appGroupEof;
    m.xColumn = appGroupColumn;
    m.xRowid = appGroupRowid;
    return m;
}

// SplitIDs(list): one row per id of a failure-reason id list ("12,13,"), in
// column _ID; empty and non-numeric pieces are skipped.
struct SplitCursor {
    sqlite3_vtab_cursor base;
    // Held by pointer because the cursor is raw sqlite3_malloc memory that is memset, never
    // constructed; created in splitOpen and deleted in splitClose.
    std::vector<long long>* ids;
    // Index of the current id; eof once it reaches ids->size().
    size_t at;
};

int splitConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    // The hidden list column is the function's argument.
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(_ID INTEGER, list HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!t)
        return SQLITE_NOMEM;
    std::memset(t, 0, sizeof *t);
    *out = t;
    return SQLITE_OK;
}

int splitBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->idxNum = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == 1) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            break;
        }
    }
    // The huge cost steers the planner away from a scan without a list, which yields no rows.
    info->estimatedCost = info->idxNum ? 10 : 1e9;
    return SQLITE_OK;
}

int splitOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<SplitCursor*>(sqlite3_malloc(sizeof(SplitCursor)));
    if (!c)
        return SQLITE_NOMEM;
    std::memset(c, 0, sizeof *c);
    c->ids = new std::vector<long long>();
    *out = &c->base;
    return SQLITE_OK;
}

int splitClose(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<SplitCursor*>(cur);
    delete c->ids;
    sqlite3_free(c);
    return SQLITE_OK;
}

int splitFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<SplitCursor*>(cur);
    c->ids->clear();
    c->at = 0;
    // No list constraint, or a NULL list, leaves text null and the cursor empty.
    const unsigned char* text = idxNum && argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    for (const char* p = reinterpret_cast<const char*>(text); p && *p;) {
        char* end = nullptr;
        // strtoll skips leading spaces and takes a sign, so for "12,13," it reads 12 and stops at
        // ','; there end == p and the ',' is stepped over; then 13, then the last ','. "1a2" gives
        // 1 and 2.
        const long long id = std::strtoll(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        c->ids->push_back(id);
        p = end;
    }
    return SQLITE_OK;
}

int splitNext(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<SplitCursor*>(cur)->at;
    return SQLITE_OK;
}

int splitEof(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<SplitCursor*>(cur);
    return c->at >= c->ids->size();
}

int splitColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    auto* c = reinterpret_cast<SplitCursor*>(cur);
    if (col == 0)
        sqlite3_result_int64(ctx, (*c->ids)[c->at]);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int splitRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<SplitCursor*>(cur)->at);
    return SQLITE_OK;
}

sqlite3_module makeSplitModule()
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof m);
    m.xConnect = splitConnect; // eponymous only
    m.xBestIndex = splitBestIndex;
    // Shared with the app group module: disconnecting only frees the sqlite3_vtab.
    m.xDisconnect = appGroupDisconnect;
    m.xOpen = splitOpen;
    m.xClose = splitClose;
    m.xFilter = splitFilter;
    m.xNext = splitNext;
    m.xEof = splitEof;
    m.xColumn = splitColumn;
    m.xRowid = splitRowid;
    return m;
}

} // namespace

void registerTableFunctions(sqlite3* db)
{
    // Static because SQLite keeps the module pointer for the connection's life; it is built once
    // and serves every connection.
    static const sqlite3_module appGroupModule = makeAppGroupModule();
    sqlite3_create_module(db, "GetAppTypesForAppGroup", &appGroupModule, nullptr);
    static const sqlite3_module splitModule = makeSplitModule();
    sqlite3_create_module(db, "SplitIDs", &splitModule, nullptr);
}

} // namespace kmdb
