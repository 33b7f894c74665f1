// The layer's connections turn recursive triggers on, so that the rows a
// REPLACE removes fire their delete triggers (the kept counts rely on it).
// What else that could change is where a trigger fires itself again: the
// schema's triggers are read and shown to fire no trigger at all.
#include "support/DbFixture.h"
#include "support/OtherProgram.h"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace recursive_triggers {

class RecursiveTriggers : public DbTest {};

// The procedure catalogue's stamp, which its triggers move on at every
// change, read on a plain connection.
long long catalogStamp(const std::string& folder)
{
    sqlite3* db = nullptr;
    long long v = -1;
    sqlite3_stmt* stmt = nullptr;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT version FROM kmdb_catalog", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return v;
}

struct Trigger {
    std::string name, table, event;                        // lower case
    std::vector<std::pair<std::string, std::string>> writes; // statement kind, table
};

std::string lowerWord(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s.compare(0, 5, "main.") == 0)
        s.erase(0, 5);
    return s;
}

// The words of a trigger's text, quoted texts left out.
std::vector<std::string> words(const std::string& sql)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'') {
            i = sql.find('\'', i + 1);
            i = i == std::string::npos ? sql.size() : i + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '.'))
                ++j;
            out.push_back(lowerWord(sql.substr(i, j - i)));
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

Trigger parseTrigger(const std::string& name, const std::string& table, const std::string& sql)
{
    Trigger t{lowerWord(name), lowerWord(table), "", {}};
    const std::vector<std::string> w = words(sql);
    size_t i = 0;
    for (; i < w.size() && w[i] != "begin"; ++i)
        if (t.event.empty() && (w[i] == "insert" || w[i] == "update" || w[i] == "delete"))
            t.event = w[i];
    for (; i + 1 < w.size(); ++i) {
        size_t at = i + 1;
        if ((w[i] == "insert" || w[i] == "update") && w[at] == "or")
            at += 2; // OR REPLACE, OR IGNORE ...
        if (w[i] == "insert" || w[i] == "replace") {
            if (at + 1 < w.size() && w[at] == "into")
                t.writes.emplace_back("insert", w[at + 1]);
        } else if (w[i] == "update" && at < w.size() && w[at] != "set") { // not an upsert's DO UPDATE SET
            t.writes.emplace_back("update", w[at]);
        } else if (w[i] == "delete" && w[at] == "from" && at + 1 < w.size()) {
            t.writes.emplace_back("delete", w[at + 1]);
        }
    }
    return t;
}

// Recursive triggers are on: the row a REPLACE removes fires its delete
// trigger (the procedure catalogue's stamp moves on for the row removed and
// for the row put in). Beyond that, turning them on changes what a trigger
// does only where a trigger can fire itself again (through its own table or
// through tables whose triggers write back), or where a REPLACE passed on to
// a trigger's statements removes rows of a table with delete triggers. The
// schema has neither: the triggers that write their own table only update
// it, and their table has no update trigger that writes back.
TEST_F(RecursiveTriggers, OnlyAReplacesRemovedRowsFireTriggersTheyDidNot)
{
    const long long before = catalogStamp(m_folder);
    exec("INSERT OR REPLACE INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '', 'SELECT 1')");
    exec("INSERT OR REPLACE INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '', 'SELECT 2')");
    EXPECT_EQ(before + 3, catalogStamp(m_folder)) << "an insert, then a delete and an insert";

    std::vector<Trigger> triggers;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, openAsOtherProgram((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY));
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = "
                                                    "'trigger'", -1, &stmt, nullptr));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            triggers.push_back(parseTrigger(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    ASSERT_GT(triggers.size(), 10u);
    std::set<std::string> selfWriters, withDeleteTriggers;
    for (const Trigger& t : triggers) {
        EXPECT_FALSE(t.event.empty()) << t.name;
        EXPECT_FALSE(t.writes.empty()) << t.name;
        if (t.event == "delete")
            withDeleteTriggers.insert(t.table);
        for (const auto& w : t.writes)
            if (w.second == t.table)
                selfWriters.insert(t.name);
    }
    // Those that write their own table: the identity fillers and the
    // workflow rows' identity, each an update of the row just inserted.
    for (const std::string& name : selfWriters)
        EXPECT_TRUE(name.rfind("kmdb_identity_", 0) == 0 || name == "jmjobwfrowidentity") << name;
    EXPECT_TRUE(selfWriters.count("jmjobwfrowidentity"));
    EXPECT_TRUE(selfWriters.count("kmdb_identity_kmtestitem"));
    EXPECT_EQ((std::set<std::string>{"jmbkpjobinfo", "jmjobinfo", "kmdbprocedure"}), withDeleteTriggers);

    // What each trigger's statements may fire: a write of a table fires its
    // triggers of that kind, and any insert or update may remove rows (a
    // REPLACE passed on), firing delete triggers. None fires another, so
    // none can fire itself.
    std::map<std::string, std::vector<std::string>> fires;
    for (const Trigger& from : triggers)
        for (const auto& w : from.writes)
            for (const Trigger& to : triggers)
                if (to.table == w.second && (to.event == w.first || to.event == "delete"))
                    fires[from.name].push_back(to.name);
    for (const Trigger& start : triggers) {
        std::set<std::string> reached;
        std::vector<std::string> todo = fires[start.name];
        while (!todo.empty()) {
            const std::string next = todo.back();
            todo.pop_back();
            if (!reached.insert(next).second)
                continue;
            for (const std::string& more : fires[next])
                todo.push_back(more);
        }
        EXPECT_TRUE(reached.empty()) << start.name << " fires " << *reached.begin();
    }
}

} // namespace recursive_triggers
} // namespace
