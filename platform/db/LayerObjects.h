#pragma once
// Which objects of the file are the layer's own: those its texts make,
// named as those texts name them. The schema stamp is made of them alone,
// and opening converts them alone; a host's objects stay as the host made
// them.
#include <string>
#include <vector>

namespace kmdb {

// The names of the tables, indexes, triggers and views the DDL makes or
// drops, lower case.
std::vector<std::string> objectsNamed(const std::string& ddl);

// The schema's texts (what installSchema runs), given by the layer that
// installs it before any opening; a program without the schema gives none.
void setSchemaDdlSource(std::string (*ddl)());
// Those texts; false when none were given.
bool schemaDdlGiven(std::string* ddl);

} // namespace kmdb
