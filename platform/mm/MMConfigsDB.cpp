/*
 * Reads one MMConfigs row through serviceRead. The value is assigned only when the read returns 0,
 * so any other code leaves it unchanged.
 */
#include "platform/mm/MMConfigsDB.h"

#include "platform/db/ServiceQuery.h"

int MMConfigsDB::getConfigParamValue(const std::string& name, int& value, DBtran*)
{
    int read = 0;
    const int rc = kmdb::serviceRead("MMConfigs", "SELECT nValue FROM MMConfigs WHERE name = ?1", {name},
                                     [&](const kmdb::ServiceRow& row) { read = static_cast<int>(row.integer(0)); });
    if (rc == 0)
        value = read;
    return rc;
}
