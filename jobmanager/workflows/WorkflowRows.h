#pragma once
// The workflow reads that count the rows of a workflow job and keep them only
// when asked.
#include "Db/KMDBRows.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

#include <list>

namespace kmwf {

// Reads the rows of a table object whose inputs are set: how many there are,
// each appended when a list is given (without one, the first row answers),
// or -1, logged under tag, on a database error.
template <class Table, class Row>
int countRows(EvEvent& event, Table& table, const char* tag, long long jobId, std::list<Row>* rows)
{
    if (rows == nullptr)
        table.setTop(1);
    int count = 0;
    const int rc = kmdb::forEachRow(table, [&](const Row& row) {
        ++count;
        if (rows != nullptr)
            rows->push_back(row);
    });
    if (rc != DB_NO_DATA) {
        event.DebugJob(tag, jobId, "Database error encountered when opening cursor [%s], Error = [%s].",
                       table.getTableName(), DBtable::getErrorStr(rc).c_str());
        return -1;
    }
    return count;
}

}  // namespace kmwf
