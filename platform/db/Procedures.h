#pragma once
// The procedure catalogue: stored procedures are rows of KMDBProcedure (name,
// parameter names, T-SQL body), parsed once per body text.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Program.h"

#include <memory>
#include <string>
#include <vector>

namespace kmdb {

class Connection;

struct ProcedureDef {
    std::string body;
    std::string paramText;
    std::vector<std::string> params;     // "@name", in call order
    std::shared_ptr<const tsql::Program> program; // the body, parsed
};

// Looks the procedure up on conn. 0 with *def set, or a result code (an
// unknown procedure is DB_STATEMENT, as the server reports it).
int findProcedure(Connection& conn, const std::string& name, std::shared_ptr<const ProcedureDef>* def);

} // namespace kmdb
