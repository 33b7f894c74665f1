// Table-valued functions the library's SQL calls, as SQLite virtual tables.
#include "platform/db/TableFunctions.h"

#include <cstring>
#include <initializer_list>

namespace kmdb {

namespace {

// GetAppTypesForAppGroup(appGroup, flag): the agent types that belong to an
// application group, from APP_AppGroupAppType. The flag is accepted and not
// used: no caller passes anything but 0.
struct AppGroupTable {
    sqlite3_vtab base;
    sqlite3* db;
};

struct AppGroupCursor {
    sqlite3_vtab_cursor base;
    sqlite3_stmt* stmt;
    sqlite3_int64 rowid;
    bool eof;
    sqlite3_value* args[2]; // appGroup and flag as given, for the hidden columns
};

enum { kColAppTypeId = 0, kColAppGroup = 1, kColFlag = 2 };

int appGroupConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(appTypeId INTEGER, appGroup HIDDEN, flag HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = static_cast<AppGroupTable*>(sqlite3_malloc(sizeof(AppGroupTable)));
    if (!t)
        return SQLITE_NOMEM;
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
    for (int column : {kColAppGroup, kColFlag})
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& c = info->aConstraint[i];
            if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == column) {
                info->aConstraintUsage[i].argvIndex = next++;
                info->aConstraintUsage[i].omit = 1;
                info->idxNum |= column == kColAppGroup ? 1 : 2;
                break;
            }
        }
    info->estimatedCost = (info->idxNum & 1) ? 10 : 1000;
    return SQLITE_OK;
}

int appGroupOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<AppGroupCursor*>(sqlite3_malloc(sizeof(AppGroupCursor)));
    if (!c)
        return SQLITE_NOMEM;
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
    sqlite3_finalize(c->stmt);
    c->stmt = nullptr;
    sqlite3_value_free(c->args[0]);
    sqlite3_value_free(c->args[1]);
    c->args[0] = c->args[1] = nullptr;
    int arg = 0;
    if ((idxNum & 1) && arg < argc)
        c->args[0] = sqlite3_value_dup(argv[arg++]);
    if ((idxNum & 2) && arg < argc)
        c->args[1] = sqlite3_value_dup(argv[arg++]);
    const char* sql = (idxNum & 1) ? "SELECT DISTINCT appTypeId FROM APP_AppGroupAppType WHERE appGroupId = ?1 "
                                    "ORDER BY appTypeId"
                                  : "SELECT DISTINCT appTypeId FROM APP_AppGroupAppType ORDER BY appTypeId";
    const int rc = sqlite3_prepare_v2(t->db, sql, -1, &c->stmt, nullptr);
    if (rc != SQLITE_OK) {
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
        return rc;
    }
    if (c->args[0])
        sqlite3_bind_value(c->stmt, 1, c->args[0]);
    c->rowid = 0;
    return appGroupStep(c);
}

int appGroupNext(sqlite3_vtab_cursor* cur) { return appGroupStep(reinterpret_cast<AppGroupCursor*>(cur)); }
int appGroupEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<AppGroupCursor*>(cur)->eof; }

int appGroupColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    auto* c = reinterpret_cast<AppGroupCursor*>(cur);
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

} // namespace

void registerTableFunctions(sqlite3* db)
{
    static const sqlite3_module appGroupModule = makeAppGroupModule();
    sqlite3_create_module(db, "GetAppTypesForAppGroup", &appGroupModule, nullptr);
}

} // namespace kmdb
