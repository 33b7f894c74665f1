#pragma once
// Installs the tables, indexes and triggers of every declared family, the
// objects the library's SQL needs that no family declares, and the stored
// procedures, into the open embedded database.
#include <string>

namespace kmdb {

// Idempotent: existing objects stay. Returns 0 or a result code.
int installSchema(std::string* error = nullptr);

// The DDL installSchema runs, for inspection.
std::string schemaDdl();

// The statements that install the stored procedures: every body file
// (source/schema/<Procedure>.tsql, whose "-- params:" and "-- number:" header
// lines give its parameter names and App_ExecuteSP number) and every native
// body registered in the process.
std::string procedureSql();

} // namespace kmdb
