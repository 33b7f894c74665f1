#pragma once
// Runs a parsed batch on one connection: variables, control flow, and one
// result. The first statement on the path taken that yields rows is handed
// to the cursor; the rest of the batch runs when the cursor is done with it.
// A batch that writes is one unit: a transaction of its own, or a savepoint
// inside the caller's.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Program.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kmdb {
class Connection;
}

namespace kmdb::tsql {

class Runner {
public:
    Runner(std::shared_ptr<const Program> program, std::shared_ptr<Connection> conn);
    ~Runner(); // an unfinished unit is rolled back
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // A procedure input: a variable typed by its value.
    void setInput(const std::string& name, const SqlLiteral& value);

    // Runs up to the first statement that yields rows: 0 with *rows set (its
    // text in the statement cache in *key), or null when the batch yields
    // none; else a result code with the thread's error text set.
    int start(sqlite3_stmt** rows, std::string* key);
    // Steps the statement start gave (it may swap *rows and *key for
    // another): 0 on a row, DB_NO_DATA at the end, else a result code with
    // the thread's error text set.
    int stepResult(sqlite3_stmt** rows, std::string* key);
    // Runs the rest once the result's rows are read (rowsRead of them) or
    // the cursor is closed, and ends the unit. 0 or a result code.
    int finish(long long rowsRead);
    // Let go of on a thread other than the connection's: the unit of an
    // unfinished batch is left for that thread to roll back.
    void leaveUnitToOwner();

private:
    struct Variable {
        VarType type;
        SqlLiteral value;
    };
    struct Frame {
        const std::vector<Node>* list;
        size_t next;
    };
    // What a statement was prepared from, should it have to be prepared
    // again in its plain form.
    struct Prepared {
        const std::string* tsql = nullptr;
        const void* origin = nullptr;
        bool kept = false; // a count's kept form in its stead
    };

    int run(sqlite3_stmt** rows, std::string* key);
    int step(const Node& n, sqlite3_stmt** rows, std::string* key);
    // `origin` names the program's text the statement is made of, and how
    // (see Runner.cpp): the adapted form is kept under it.
    const AdaptedSql& adapted(const std::string& tsql, const void* origin, AdaptedSql& scratch);
    int prepare(const std::string& tsql, const void* origin, sqlite3_stmt** stmt, std::string* key,
                Prepared* what = nullptr, bool plain = false);
    int firstStep(const Prepared& what, sqlite3_stmt** stmt, std::string* key);
    int countAgain(const Prepared& what, int src, sqlite3_stmt** stmt, std::string* key);
    int nextStep(sqlite3_stmt* stmt);
    int evaluate(const std::string& expr, const void* origin, SqlLiteral& value);
    int assign(const std::string& name, SqlLiteral value);
    int runDml(const Node& n);
    int drain(const std::string& tsql, const Node* assignTo);
    void noteIdentity(const std::string& table);
    int endUnit(bool commit);
    Variable* find(const std::string& name);

    std::shared_ptr<const Program> m_program;
    std::shared_ptr<Connection> m_conn;
    std::unordered_map<std::string, Variable> m_vars; // by lower-case name
    std::vector<Frame> m_stack;
    long long m_rowcount = 0;
    SqlLiteral m_identity;     // this batch's last identity, NULL before one
    uint64_t m_unitId = 0;     // the level the batch opened, when it writes
    int m_unitLevel = 0;
    bool m_resultGiven = false;
    Prepared m_result; // until its first step
    bool m_finished = false;
};

// A value of a statement's column, as the adapter's literals hold values.
SqlLiteral columnValue(sqlite3_stmt* stmt, int column);
// The value as a variable of the type stores it; false with why when it
// cannot be converted (SQL Server refuses it too).
bool convertTo(const VarType& type, SqlLiteral& value, std::string& why);

} // namespace kmdb::tsql
