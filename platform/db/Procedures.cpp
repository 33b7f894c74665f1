#include "platform/db/Procedures.h"

#include "platform/db/Connection.h"

#include <mutex>
#include <unordered_map>

namespace kmdb {

namespace {

std::mutex g_procMutex;
std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>& procedureCache()
{
    static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>();
    return *cache;
}

std::shared_ptr<const ProcedureDef> parse(const std::string& params, const std::string& body)
{
    auto def = std::make_shared<ProcedureDef>();
    def->body = body;
    def->paramText = params;
    size_t start = 0;
    while (start <= params.size()) {
        size_t comma = params.find(',', start);
        if (comma == std::string::npos)
            comma = params.size();
        std::string name = params.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty())
            def->params.push_back(name[0] == '@' ? name : "@" + name);
        start = comma + 1;
    }
    def->program = tsql::parseBatch(body);
    return def;
}

} // namespace

int findProcedure(Connection& conn, const std::string& name, std::shared_ptr<const ProcedureDef>* def)
{
    // The body and its parameter names live in the database.
    static const std::string lookup = "SELECT params, body FROM KMDBProcedure WHERE name = ?1";
    sqlite3_stmt* stmt = nullptr;
    int rc = conn.checkout(lookup, &stmt);
    if (rc != DB_OK)
        return rc;
    std::string params, body;
    int src = sqlite3_bind_text(stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (src == SQLITE_OK)
        src = sqlite3_step(stmt);
    if (src == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(stmt, 0);
        const unsigned char* b = sqlite3_column_text(stmt, 1);
        params = p ? reinterpret_cast<const char*>(p) : "";
        body = b ? reinterpret_cast<const char*>(b) : "";
    } else if (src == SQLITE_DONE) {
        rc = DB_STATEMENT;
        setLastError(DB_STATEMENT, "Could not find stored procedure '" + name + "'.");
    } else {
        rc = conn.fail(src);
    }
    conn.checkin(lookup, stmt);
    if (rc != DB_OK)
        return rc;

    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        auto& cache = procedureCache();
        auto it = cache.find(name);
        if (it != cache.end() && it->second->body == body && it->second->paramText == params) {
            *def = it->second;
            return DB_OK;
        }
    }
    std::shared_ptr<const ProcedureDef> fresh = parse(params, body);
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        procedureCache()[name] = fresh;
    }
    *def = fresh;
    return DB_OK;
}

} // namespace kmdb
