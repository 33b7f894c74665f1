#pragma once
// Installs the tables, indexes and triggers of every declared family (and the
// objects the library's SQL needs that no family declares) into the open
// embedded database.
#include <string>

namespace kmdb {

// Idempotent: existing objects stay. Returns 0 or a result code.
int installSchema(std::string* error = nullptr);

// The DDL installSchema runs, for inspection.
std::string schemaDdl();

} // namespace kmdb
