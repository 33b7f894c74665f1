#pragma once
// The stamp installSchema keeps in the file's user_version, so that a file
// that has the schema already is not written again: what installation would
// leave behind, made of the layer's own objects only. A host's or another
// program's tables, indexes, triggers and procedure rows never change it.
#include "platform/db/LayerObjects.h"

#include <string>
#include <vector>

namespace kmdb {

// What installation runs and makes.
struct SchemaMade {
    std::string texts;                   // every statement it runs
    std::vector<std::string> objects;    // what its DDL makes or drops, by name (lower case)
    std::vector<std::string> procedures; // the procedure rows it writes, by name
};

// The stamp the file's present schema makes, and the one it keeps; reads
// only. 0, or the read's result code (a table missing, for instance).
int readStamps(const SchemaMade& made, int* present, int* kept);

} // namespace kmdb
