#pragma once
// The virtualization tests: a fresh database per test in both binding modes
// with the local zorbit 2, jobs with their master rows, the property rows of
// virtual machines read back in the order they were added, and a way to make
// the reads of one table fail.
#include "support/JmTestSupport.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "Db/Tbl/APP_VMProp.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/KMClient.h"
#include "platform/log/EvLogCapture.h"
#include "platform/msg/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vmt {

using testlog::allLines;
using testlog::findLine;

// Single quotes doubled, for the texts the helpers paste into SQL.
inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

inline void sql(const std::string& text) { ASSERT_EQ("", runSql(text)) << text; }

// One property row as read back.
struct PropRow {
    std::string name;
    std::string value;
    int type = 0;
    int clientJobId = 0;
    bool operator==(const PropRow& o) const
    {
        return name == o.name && value == o.value && type == o.type && clientJobId == o.clientJobId;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PropRow& r)
{
    return out << "{" << r.name << "=" << r.value << " type " << r.type << " clientJob " << r.clientJobId << "}";
}

// The rows of a virtual machine in a job, in the order they were added.
inline std::vector<PropRow> propRows(int jobId, int vmClientId, int zorbitId = kLocalZorbit)
{
    std::vector<PropRow> out;
    APP_VMProp t(nullptr);
    t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d", jobId, zorbitId, vmClientId);
    t.setOrderBy("rowid");
    int state = 0;
    while (getNextRow(&t, &state, -1, 0) == 0)
        out.push_back({t.getDataPtr()->attrName, t.getDataPtr()->attrVal, t.getDataPtr()->attrType,
                       t.getDataPtr()->ClientJobId});
    t.closeCursor();
    return out;
}

inline std::vector<std::string> propNames(int jobId, int vmClientId)
{
    std::vector<std::string> names;
    for (const PropRow& r : propRows(jobId, vmClientId))
        names.push_back(r.name);
    return names;
}

// The values of every row of one name, in the order they were added.
inline std::vector<std::string> propValues(int jobId, int vmClientId, const std::string& name)
{
    std::vector<std::string> values;
    for (const PropRow& r : propRows(jobId, vmClientId))
        if (r.name == name)
            values.push_back(r.value);
    return values;
}

// A property row written directly (type 2).
inline void addProp(int jobId, int vmClientId, const std::string& name, const std::string& value,
                    int zorbitId = kLocalZorbit, int clientJobId = 0)
{
    sql("INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId) VALUES (" +
        std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(vmClientId) + ", " + q(name) +
        ", 2, " + q(value) + ", " + std::to_string(clientJobId) + ")");
}

// The live row of a job with its master row: lastStateChangeTime 0.
inline void addJobWithLiveRow(int jobId, int opType = 4, int zorbitId = kLocalZorbit)
{
    if (countRows("JMJobStats", "jobId = " + std::to_string(jobId)) == 0) {
        ASSERT_EQ(0, addMasterRow(jobId, zorbitId));
    }
    JMJobInfo info(nullptr);
    info.getDataPtr()->jobId = jobId;
    info.getDataPtr()->zorbitId = zorbitId;
    info.getDataPtr()->opType = opType;
    info.getDataPtr()->state = 1;
    ASSERT_EQ(0, info.rowInsert(true));
}

// The running backup row of a job (its subclient), with its live row.
inline void addRunningBackup(int jobId, int appId, int zorbitId = kLocalZorbit)
{
    if (countRows("JMJobInfo", "jobId = " + std::to_string(jobId)) == 0)
        addJobWithLiveRow(jobId, 4, zorbitId);
    JMBkpJobInfo t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->applicationId = appId;
    ASSERT_EQ(0, t.rowInsert(true));
}

// A completed backup of a subclient, with its master row.
inline void addCompletedBackup(int jobId, int appId, int zorbitId = kLocalZorbit)
{
    ASSERT_EQ(0, addMasterRow(jobId, zorbitId));
    JMBkpStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->appId = appId;
    t.getDataPtr()->status = 1;
    ASSERT_EQ(0, t.rowInsert(true));
}

inline void addSubclient(int id, int backupSet)
{
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus) "
        "VALUES (" + std::to_string(id) + ", 1, 106, 0, " + std::to_string(backupSet) + ", 'vsa', 0)");
}

inline void addBackupSet(int id, const std::string& guid)
{
    sql("INSERT INTO APP_BackupSetName (id, name, GUID) VALUES (" + std::to_string(id) + ", 'set', " + q(guid) + ")");
}

// Every statement on the table fails from here on with a database error of
// its own: the table is renamed away.
inline void failStatementsOn(const std::string& table)
{
    sql("ALTER TABLE " + table + " RENAME TO " + table + "_away");
}

// The first id of an id list ("12,13," -> 12), 0 when none.
inline int firstId(const std::string& list) { return list.empty() ? 0 : std::atoi(list.c_str()); }

inline void addClient(int id, const std::string& name)
{
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + std::to_string(id) + ", " + q(name) + ", " +
        q(name + ".corp") + ")");
}

// A client property as the object model reads it; "(none)" when not set.
inline std::string clientProp(int clientId, const char* name)
{
    std::string value;
    const int rc = kmobj::getProp(kmobj::PropOwner::Client, static_cast<unsigned long>(clientId), name, value, nullptr);
    return rc == 0 ? value : rc == KM_PROP_NOT_FOUND ? "(none)" : "(error " + std::to_string(rc) + ")";
}

// One status row as read back; clientId -1 when there is none.
struct StatusRow {
    int clientId = -1;
    int zorbitId = 0;
    std::string clientName;
    int status = 0;
    int category = 0;
    std::string statusMessage;
};

inline StatusRow statusRow(int jobId, int clientId)
{
    StatusRow out;
    JMFerlinUpdateStatus t(nullptr);
    t.setWhere("jobId = %d AND clientId = %d", jobId, clientId);
    if (getOneRow(&t, false, -1, 0) == 0) {
        const JMFerlinUpdateStatus_t& r = *t.getDataPtr();
        out.clientId = r.clientId;
        out.zorbitId = r.zorbitId;
        out.clientName = r.clientName;
        out.status = r.status;
        out.category = r.category;
        out.statusMessage = r.statusMessage;
    }
    return out;
}

}  // namespace vmt

class VirtualizationTest : public LocalZorbitTest {};
