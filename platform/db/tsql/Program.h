#pragma once
// A T-SQL batch as a small program: declarations, assignments, IF/ELSE,
// blocks, RETURN, and the statements the adapter translates one by one.
// Conditions and expressions stay T-SQL text; SQLite evaluates them with the
// variables bound.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kmdb::tsql {

// A declared variable type, as SQL Server stores values of it.
struct VarType {
    enum Kind { Integer, Real, FixedText, VarText, Datetime, Other } kind = Other;
    long long length = -1; // texts: characters kept (-1 no limit); fixed texts pad to it
};

struct Node {
    enum Kind {
        Block,        // children run in order
        Declare,      // names/types/exprs: one entry per variable, exprs may be empty
        Set,          // names[0] = sql
        SelectAssign, // names[i] = item i of sql (a SELECT without the assignments)
        If,           // sql is the condition; children[0] then, children[1] else (optional)
        Return,
        Query,        // a statement that yields rows
        Dml,          // any other statement (INSERT, UPDATE, DELETE, DDL)
        Option,       // SET NOCOUNT and the like: no effect here
    } kind = Block;
    std::string sql;
    std::vector<std::string> names;   // variable names as written, with @
    std::vector<VarType> types;       // Declare
    std::vector<std::string> exprs;   // Declare: initial values ("" for none)
    std::vector<Node> children;
    std::string target;               // Dml INSERT: the table written
};

// An id for a program, never reused within the process.
uint64_t newProgramId();

struct Program {
    uint64_t id = newProgramId();
    Node root;                 // a Block
    bool writes = false;       // holds a statement that changes the database
    bool yieldsRows = false;   // holds a statement that yields rows
    std::string error;         // non-empty: the batch cannot run
};

// Parses a batch. Programs are kept per text on the calling thread, and per
// shape: a batch that differs from one parsed before only in its literal
// values is made from that one's program (ProgramCache.cpp).
std::shared_ptr<const Program> parseBatch(const std::string& batch);
// Parses a batch anew.
std::shared_ptr<Program> parseProgram(const std::string& batch);

// Reads a type name (int, bigint, char(10), varchar(max), datetime...).
VarType varTypeOf(const std::string& name, long long length);

} // namespace kmdb::tsql
