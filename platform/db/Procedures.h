#pragma once
// The procedure catalogue: stored procedures are rows of KMDBProcedure (name,
// parameter names, body, kind, number). A T-SQL body runs on the batch
// engine; a native body is a C++ function registered under the name (for
// bodies that parse or build XML). The number names the procedures that
// App_ExecuteSP calls with an XML request.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Program.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kmdb {

class Connection;

using LiteralRow = std::vector<SqlLiteral>;

// What a native body gets and gives.
struct NativeCall {
    Connection& conn;
    const std::vector<std::string>& names; // "@name", in call order
    const std::vector<SqlLiteral>& inputs;
    std::vector<LiteralRow> rows;           // the result, row by row

    // The input of that name (with or without @), or null.
    const SqlLiteral* input(const std::string& name) const;
    // Runs one T-SQL statement with its @variables bound from args; its rows
    // go to *out when given. 0 or a result code.
    int query(const std::string& tsql, const std::vector<std::pair<std::string, SqlLiteral>>& args,
              std::vector<LiteralRow>* out = nullptr);
};
using NativeProcedure = int (*)(NativeCall& call);

// Registers a native body; writes: it changes the database (it then runs as
// one unit, as a writing batch does). number: its App_ExecuteSP number, or 0.
bool registerNativeProcedure(const std::string& name, const std::string& params, NativeProcedure fn, bool writes,
                             long long number = 0);

struct NativeEntry {
    std::string name;
    std::string params;
    NativeProcedure fn;
    bool writes;
    long long number;
};
// Every native body registered in this process.
std::vector<NativeEntry> nativeProcedures();

struct ProcedureDef {
    std::string body;
    std::string paramText;
    std::vector<std::string> params;              // "@name", in call order
    std::shared_ptr<const tsql::Program> program; // a T-SQL body, parsed
    NativeProcedure native = nullptr;             // a native body
    bool nativeWrites = false;
};

// Looks the procedure up on conn. 0 with *def set, or a result code (an
// unknown procedure is DB_STATEMENT, as the server reports it).
int findProcedure(Connection& conn, const std::string& name, std::shared_ptr<const ProcedureDef>* def);
// The name of the procedure with that number; 0 or DB_STATEMENT.
int procedureNameByNumber(Connection& conn, long long number, std::string* name);

} // namespace kmdb
