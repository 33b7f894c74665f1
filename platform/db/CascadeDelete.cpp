// Set-based cascades: the cascading foreign keys read from the schema, and a
// delete that walks them table by table with the deleted rows' keys kept in
// temporary tables, one per depth.
#include "platform/db/CascadeDelete.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/RowCodec.h"
#include "platform/db/StatementUnit.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/process/ForkHold.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kmdb {

namespace {

// Key tables exist for depths 0 through 7 at most, because deleteChildren refuses to descend once
// depth + 1 reaches this limit.
constexpr int kMaxCascadeDepth = 8;    // a job row's children have children, no deeper
// Each key table has the fixed columns v1 to v8. A table whose children refer to more distinct
// columns than that is refused rather than walked.
constexpr size_t kMaxKeyColumns = 8;

// The cast through unsigned char keeps tolower defined for bytes above 127. Every lookup and
// comparison of a table or column name goes through this function, so names match regardless of
// case.
std::string lowerName(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One cascading foreign key of child. Its column pairs follow the key's seq order, so a composite
// key keeps its columns aligned.
struct ChildKey {
    std::string child;
    std::vector<std::pair<std::string, std::string>> columns; // child column, parent column
};

struct Graph {
    uint64_t generation = 0; // of the open database
    // Starting at -1 means a default Graph does not match the schema_version read from the
    // database, so its first loadGraph builds the graph.
    long long schemaVersion = -1;
    std::map<std::string, std::vector<ChildKey>> children; // by lower-case parent
    std::vector<std::string> tables;                       // every table, lower-case
};

// The cascading foreign keys of the schema, read again when it changes.
int loadGraph(Connection& conn, Graph& graph)
{
    long long version = -1;
    int rc =
        readRows(conn, "PRAGMA schema_version", {}, [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
    if (rc != DB_OK)
        return rc;
    // If the connection generation and the schema version are both unchanged, the graph is kept as
    // it is. A change to either one, such as a fork or a schema edit, rebuilds it.
    if (graph.generation == conn.generation() && graph.schemaVersion == version)
        return DB_OK;
    Graph fresh;
    fresh.generation = conn.generation();
    fresh.schemaVersion = version;
    std::string last; // child and key id of the row before: a key's columns come in a run
    rc = readRows(conn,
                  "SELECT m.name, f.id, f.\"table\", f.\"from\", f.\"to\" FROM sqlite_master m"
                  " JOIN pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND f.on_delete = 'CASCADE'"
                  " ORDER BY m.name, f.id, f.seq",
                  {}, [&](sqlite3_stmt* s) {
                      const std::string child = columnString(s, 0);
                      // The rows of one foreign key arrive consecutively, ordered by f.id and then
                      // f.seq. For example, a two-column key with id 0 on child task gives two
                      // rows tagged task#0, and both land in one ChildKey.
                      const std::string tag = child + "#" + std::to_string(sqlite3_column_int(s, 1));
                      // The map is keyed by the lower-cased parent name, because childrenOf
                      // lower-cases the name it looks up.
                      std::vector<ChildKey>& keys = fresh.children[lowerName(columnString(s, 2))];
                      if (tag != last || keys.empty())
                          keys.push_back(ChildKey{child, {}});
                      last = tag;
                      // A NULL "to" column means the key names no parent column. It is stored as
                      // "" and resolved to the parent's primary key below.
                      const bool toPrimaryKey = sqlite3_column_type(s, 4) == SQLITE_NULL;
                      keys.back().columns.emplace_back(columnString(s, 3), toPrimaryKey ? "" : columnString(s, 4));
                  });
    if (rc != DB_OK)
        return rc;
    rc = readRows(conn, "SELECT name FROM sqlite_master WHERE type = 'table'", {},
                  [&](sqlite3_stmt* s) { fresh.tables.push_back(lowerName(columnString(s, 0))); });
    if (rc != DB_OK)
        return rc;
    // A key that names no parent columns refers to the parent's primary key.
    for (auto& entry : fresh.children) {
        std::vector<std::string> primary;
        bool asked = false;
        for (ChildKey& key : entry.second) {
            for (size_t i = 0; i < key.columns.size(); ++i) {
                if (!key.columns[i].second.empty())
                    continue;
                // The parent's primary-key columns are read at most once per parent, at the first
                // blank column found.
                if (!asked) {
                    asked = true;
                    rc = readRows(conn, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk",
                                  {entry.first}, [&](sqlite3_stmt* s) { primary.push_back(columnString(s, 0)); });
                    if (rc != DB_OK)
                        return rc;
                }
                // Column i takes the i-th primary-key column. With primary key (a, b), a blank
                // two-column key becomes a then b. A parent with no declared primary key yields no
                // rows, so the key falls back to rowid.
                key.columns[i].second = i < primary.size() ? primary[i] : "rowid";
            }
        }
    }
    // graph is replaced only after every read has succeeded, so a failed load leaves the caller's
    // graph untouched.
    graph = std::move(fresh);
    return DB_OK;
}

std::mutex g_graphMutex;
std::shared_ptr<const Graph> g_graph;
// The graph mutex is held across a fork at the CascadeGraph rank.
const bool g_graphHeld = (holdAcrossFork(ForkHold{ForkRank::CascadeGraph, &g_graphMutex}), true);

// The graph for conn's schema, shared: a delete keeps the one it started with.
int currentGraph(Connection& conn, std::shared_ptr<const Graph>& out)
{
    std::lock_guard<std::mutex> lock(g_graphMutex);
    // The load works on a copy, so a failure leaves g_graph unchanged.
    Graph graph = g_graph ? *g_graph : Graph();
    const long long before = graph.schemaVersion;
    const uint64_t generation = graph.generation;
    const int rc = loadGraph(conn, graph);
    if (rc != DB_OK)
        return rc;
    // A new shared object is made only when the load changed something. A delete still holding the
    // previous graph keeps it alive and unchanged.
    if (!g_graph || graph.schemaVersion != before || graph.generation != generation)
        g_graph = std::make_shared<const Graph>(std::move(graph));
    out = g_graph;
    return DB_OK;
}

// Each depth has its own table in the connection's temp schema, for example temp.kmdb_cascade_2.
std::string keyTable(int depth) { return "temp.kmdb_cascade_" + std::to_string(depth); }

class Walker {
public:
    Walker(Connection& conn, const Graph& graph) : m_conn(conn), m_graph(graph) {}

    const std::vector<ChildKey>* childrenOf(const std::string& table) const
    {
        auto it = m_graph.children.find(lowerName(table));
        // Returns nullptr both when the table has no cascading children and when its entry exists
        // but is empty.
        return it == m_graph.children.end() || it->second.empty() ? nullptr : &it->second;
    }

    // The columns of table its children refer to, kept beside each row id.
    std::vector<std::string> referenced(const std::string& table) const
    {
        // Lists the distinct lower-cased parent columns across all child keys, in first-seen
        // order; position i becomes key column v(i+1). Children referring to (id) and to (id,
        // code) give [id, code], so v1 holds id and v2 holds code.
        std::vector<std::string> cols;
        if (const auto* kids = childrenOf(table))
            for (const ChildKey& k : *kids)
                for (const auto& c : k.columns)
                    if (std::find(cols.begin(), cols.end(), lowerName(c.second)) == cols.end())
                        cols.push_back(lowerName(c.second));
        return cols;
    }

    int run(const std::string& sql, const std::vector<SqlLiteral>* literals = nullptr, int* changes = nullptr)
    {
        CachedStatement statement(m_conn, sql);
        int rc = statement.rc();
        if (rc != DB_OK)
            return rc;
        sqlite3_stmt* stmt = statement.get();
        // Literals are bound from ?1 onward. A step that yields a row still counts as success, and
        // the change count is read only when the caller asks for it.
        int src = literals ? bindLiterals(stmt, 1, *literals) : SQLITE_OK;
        if (src == SQLITE_OK)
            src = sqlite3_step(stmt);
        if (src == SQLITE_DONE || src == SQLITE_ROW) {
            rc = DB_OK;
            if (changes)
                *changes = sqlite3_changes(m_conn.db());
        } else {
            rc = m_conn.fail(src);
        }
        return rc;
    }

    // An empty key table for depth, its row id first and then the values of
    // up to kMaxKeyColumns referenced columns.
    int prepareKeys(int depth)
    {
        // m_made counts the tables this Walker has created. IF NOT EXISTS also accepts a table
        // that an earlier Walker on the same connection left behind.
        if (depth >= m_made) {
            std::string cols = "rid INTEGER PRIMARY KEY";
            for (size_t i = 1; i <= kMaxKeyColumns; ++i)
                cols += ", v" + std::to_string(i);
            OwnSetUp own(m_conn); // named for the layer alone, and emptied after each delete
            const int rc = run("CREATE TEMP TABLE IF NOT EXISTS kmdb_cascade_" + std::to_string(depth) + " (" + cols + ")");
            if (rc != DB_OK)
                return rc;
            m_made = depth + 1;
        }
        // m_used records how many depths clear must empty.
        m_used = std::max(m_used, depth + 1);
        // The table is emptied on every call, so sibling child keys that reuse the same deeper
        // table never see one another's rows.
        return run("DELETE FROM " + keyTable(depth));
    }

    // The rows hanging on the rows of parent listed at depth, deepest first.
    int deleteChildren(const std::string& parent, int depth)
    {
        const auto* kids = childrenOf(parent);
        if (!kids)
            return DB_OK;
        if (depth + 1 >= kMaxCascadeDepth) {
            setLastError(DB_MISUSE, "cascading foreign keys nest too deep under " + parent);
            return DB_MISUSE;
        }
        const std::vector<std::string> parentCols = referenced(parent);
        for (const ChildKey& key : *kids) {
            std::string on;
            for (const auto& c : key.columns) {
                // The position of the referenced column in parentCols matches the v column that
                // the parent's key rows were filled into. With parentCols [id, code], a key column
                // referring to code gives c.x = k.v2.
                const size_t at =
                    std::find(parentCols.begin(), parentCols.end(), lowerName(c.second)) - parentCols.begin();
                on += std::string(on.empty() ? "" : " AND ") + "c." + c.first + " = k.v" + std::to_string(at + 1);
            }
            // With CROSS JOIN, SQLite keeps the key table as the outer loop, so the child table is
            // probed once for each listed key row.
            const std::string from =
                " FROM " + keyTable(depth) + " AS k CROSS JOIN " + key.child + " AS c ON " + on;
            // Most child tables hold live jobs only, or nothing: no probe per key there.
            bool empty = true;
            int rc =
                readRows(m_conn, "SELECT 1 FROM " + key.child + " LIMIT 1", {}, [&](sqlite3_stmt*) { empty = false; });
            if (rc != DB_OK)
                return rc;
            if (empty)
                continue;
            // When the child has children of its own, its rows are listed at depth + 1, its
            // descendants are deleted, and then the child itself is deleted. A child without
            // children is deleted directly through the join.
            if (childrenOf(key.child)) {
                const std::vector<std::string> cols = referenced(key.child);
                if (cols.size() > kMaxKeyColumns) {
                    setLastError(DB_MISUSE, "too many referenced columns in " + key.child);
                    return DB_MISUSE;
                }
                if ((rc = prepareKeys(depth + 1)) != DB_OK)
                    return rc;
                std::string names = "rid", values = "c.rowid";
                for (size_t i = 0; i < cols.size(); ++i) {
                    names += ", v" + std::to_string(i + 1);
                    values += ", c." + cols[i];
                }
                // OR IGNORE keeps each child rowid once in the primary-key rid column, even when
                // the join matches it more than once.
                rc = run("INSERT OR IGNORE INTO " + keyTable(depth + 1) + " (" + names + ") SELECT " + values + from);
                if (rc == DB_OK)
                    rc = deleteChildren(key.child, depth + 1);
                if (rc == DB_OK)
                    rc = run("DELETE FROM " + key.child + " WHERE rowid IN (SELECT rid FROM " + keyTable(depth + 1) + ")");
            } else {
                rc = run("DELETE FROM " + key.child + " WHERE rowid IN (SELECT c.rowid" + from + ")");
            }
            if (rc != DB_OK)
                return rc;
        }
        return DB_OK;
    }

    // Leaves the key tables empty: they hold nothing between deletes.
    void clear()
    {
        // Failures here are not reported, because the delete's outcome has already been decided.
        for (int d = 0; d < m_used; ++d)
            run("DELETE FROM " + keyTable(d));
    }

private:
    Connection& m_conn;
    const Graph& m_graph;
    int m_made = 0;
    int m_used = 0;
};

} // namespace

SetBasedCascades::SetBasedCascades()
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn || conn->txDepth > 0 || conn->setBasedCascades)
        return;
    NoCancel hold;
    if (sqlite3_exec(conn->db(), "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    conn->setBasedCascades = true;
    m_conn = std::move(conn);
}

SetBasedCascades::~SetBasedCascades()
{
    if (!m_conn)
        return;
    if (m_conn->txDepth > 0)
        m_conn->foreignKeysOnAtEnd = true;
    else
        m_conn->foreignKeysBackOn();
}

int deleteWithCascades(Connection& conn, const std::string& adaptedDelete, const std::vector<SqlLiteral>& literals)
{
    NoCancel hold(NoCancel::Waits::Cancellable); // but for the wait in line, in WriteScope
    static const std::string kDelete = "DELETE FROM ";
    // A result of -1 declines the statement: this happens when it does not begin with DELETE FROM,
    // and below when the table has no cascading children.
    if (adaptedDelete.compare(0, kDelete.size(), kDelete) != 0)
        return -1;
    const std::string target = adaptedDelete.substr(kDelete.size());
    // For DELETE FROM main.Job WHERE id = ?1, target is main.Job WHERE id = ?1 and table becomes
    // Job. Any other schema prefix, such as temp., is not stripped, so that table is not found and
    // the delete is refused.
    std::string table = target.substr(0, target.find_first_of(" \t\n"));
    if (lowerName(table).compare(0, 5, "main.") == 0)
        table.erase(0, 5);
    std::shared_ptr<const Graph> graph;
    int rc = currentGraph(conn, graph);
    if (rc != DB_OK)
        return rc;
    // With foreign keys off, a delete on a table not recognised here would
    // leave its children behind: refuse it.
    if (std::find(graph->tables.begin(), graph->tables.end(), lowerName(table)) == graph->tables.end()) {
        setLastError(DB_MISUSE, "set-based cascades cannot tell the table of: " + adaptedDelete);
        return DB_MISUSE;
    }
    Walker walk(conn, *graph);
    if (!walk.childrenOf(table))
        return -1;
    const std::vector<std::string> cols = walk.referenced(table);
    if (cols.size() > kMaxKeyColumns) {
        setLastError(DB_MISUSE, "too many referenced columns in " + table);
        return DB_MISUSE;
    }
    WriteScope write(conn);
    if (write.rc != DB_OK)
        return write.rc;
    // One unit, as the single statement it stands for.
    StatementUnit unit(conn);
    if ((rc = unit.rc()) != DB_OK)
        return rc;
    int deleted = 0;
    rc = walk.prepareKeys(0);
    if (rc == DB_OK) {
        std::string names = "rid", values = "rowid";
        for (size_t i = 0; i < cols.size(); ++i) {
            names += ", v" + std::to_string(i + 1);
            values += ", " + cols[i];
        }
        // The caller's WHERE clause travels inside target, and its literals are bound here. An
        // example of the resulting statement is INSERT INTO temp.kmdb_cascade_0 (rid, v1) SELECT
        // rowid, id FROM main.Job WHERE id = ?1.
        rc = walk.run("INSERT INTO " + keyTable(0) + " (" + names + ") SELECT " + values + " FROM " + target, &literals);
    }
    if (rc == DB_OK)
        rc = walk.deleteChildren(table, 0);
    if (rc == DB_OK)
        rc = walk.run("DELETE FROM " + table + " WHERE rowid IN (SELECT rid FROM " + keyTable(0) + ")", nullptr,
                      &deleted);
    if (rc == DB_OK)
        walk.clear();
    rc = unit.end(rc);
    // When no row of the target table was deleted, the result is DB_NO_DATA rather than 0.
    if (rc == DB_OK && deleted == 0)
        return DB_NO_DATA;
    return rc;
}

} // namespace kmdb
