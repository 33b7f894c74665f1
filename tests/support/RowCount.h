#pragma once
// The count of a table's rows, shared by the fixtures.
#include "Db/Cursor/JMGetRowCount.h"

#include <string>

// Rows matching a condition, or minus the database code.
inline int countRows(const char* table, const std::string& condition = "1 = 1")
{
    JMGetRowCount c(nullptr);
    c.setValues(table, condition.c_str());
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}
