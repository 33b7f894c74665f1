#pragma once
// The software-update tests: a fresh database per test in both binding modes
// with the local zorbit 2, clients with names and host names, live jobs, and
// readers of the per-client status rows.
#include "support/JmTestSupport.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/event/EvEvent.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace upd {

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

inline void addClient(int id, const std::string& name, const std::string& host)
{
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + std::to_string(id) + ", " + q(name) + ", " +
        q(host) + ")");
}

// The job's master row and its live row, lastStateChangeTime 0.
inline void addJob(int jobId, int zorbitId = kLocalZorbit, int opType = 35, int state = 1)
{
    ASSERT_EQ(0, addMasterRow(jobId, zorbitId));
    JMJobInfo info(nullptr);
    info.getDataPtr()->jobId = jobId;
    info.getDataPtr()->zorbitId = zorbitId;
    info.getDataPtr()->opType = opType;
    info.getDataPtr()->state = state;
    ASSERT_EQ(0, info.rowInsert(true));
}

inline long long lastStateChange(int jobId, int zorbitId = kLocalZorbit)
{
    JMJobInfo info(nullptr);
    info.setWhere("jobId = %d AND zorbitId = %d", jobId, zorbitId);
    return getOneRow(&info, false, -1, 0) == 0 ? info.getDataPtr()->lastStateChangeTime : -1;
}

// One status row as read back.
struct StatusRow {
    int zorbitId = 0;
    int clientId = 0;
    std::string clientName;
    int status = 0;
    int category = 0;
    int discoverPhaseStatus = 0;
    std::string foreignZorbitName;
    std::string clientRegistry;   // "(null)" when NULL
    std::string installedUpdates; // "(null)" when NULL
    std::string statusMessage;
};

inline std::vector<StatusRow> statusRows(int jobId)
{
    std::vector<StatusRow> out;
    JMFerlinUpdateStatus t(nullptr);
    t.setWhere("jobId = %d", jobId);
    t.setOrderBy("clientId, clientName");
    int state = 0;
    while (getNextRow(&t, &state, -1, 0) == 0) {
        const JMFerlinUpdateStatus_t& r = *t.getDataPtr();
        StatusRow s;
        s.zorbitId = r.zorbitId;
        s.clientId = r.clientId;
        s.clientName = r.clientName;
        s.status = r.status;
        s.category = r.category;
        s.discoverPhaseStatus = r.discoverPhaseStatus;
        s.foreignZorbitName = r.foreignZorbitName;
        s.clientRegistry = r.clientRegistry ? r.clientRegistry : "(null)";
        s.installedUpdates = r.installedUpdates ? r.installedUpdates : "(null)";
        s.statusMessage = r.statusMessage;
        out.push_back(s);
    }
    t.closeCursor();
    return out;
}

// The row of one client (by id), or an empty row with clientId -1.
inline StatusRow statusRow(int jobId, int clientId)
{
    for (const StatusRow& r : statusRows(jobId))
        if (r.clientId == clientId)
            return r;
    StatusRow none;
    none.clientId = -1;
    return none;
}

// A status row written directly.
inline void addStatusRow(int jobId, int clientId, const std::string& name, int status = 0, int category = 0,
                         const std::string& statusMessage = "", int zorbitId = kLocalZorbit)
{
    sql("INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
        "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) VALUES (" +
        std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(clientId) + ", " + q(name) +
        ", " + std::to_string(status) + ", " + std::to_string(category) + ", 0, 0, '', " + q(statusMessage) + ", 0)");
}

// A catalogue text for a message id, so that stored messages render.
inline void addCatalogueText(int messageId, const std::string& text, const std::string& errorCode = "")
{
    sql("INSERT INTO MessageCatalog (localeId, messageId, messageText, errorCode) VALUES (0, " +
        std::to_string(messageId) + ", " + q(text) + ", " + q(errorCode) + ")");
}

inline int messageRows(const std::string& condition = "1 = 1") { return countRows("JMFailureReasonMsg", condition); }

// The first id of an id list ("12,13," -> 12), 0 when none.
inline int firstId(const std::string& list) { return list.empty() ? 0 : std::atoi(list.c_str()); }

}  // namespace upd

class UpdatesTest : public LocalZorbitTest {
protected:
    KMManageDBForJM db;
};
