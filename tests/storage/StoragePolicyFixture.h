#pragma once
// One storage-policy configuration shared by the storage tests: policies,
// their copies, the copies' links to deduplication stores and the subclients
// that write to them. Each test gets a fresh database (both binding modes)
// whose local zorbit is 2.
//
//   policies   3 "Gold"   default copy 31, 4 streams, flags 256
//              4 "Bronze" default copy 41, flags 0
//              5 "Silver" default copy 51, 2 streams, flags 16384
//              7 "Logs"   default copy 71
//              9 "Tape"   default copy 15 (the media copy of copies 12 and 13)
//              10 "Vault" default copy 15 as well
//              every policy's media password is kSecret
//   copies     12 "Primary" (policy 3, writes to media copy 15)
//              13 "Aux"     (policy 3, writes to media copy 15)
//              14 "Spare"   (policy 3, extended flag 2, media copy 12)
//              15 "TapeCopy" (policy 9)
//              31, 41, 51, 71 the default copies
//   store links  copy 12 -> store 900 (flags 6), copy 41 -> store 900 (flags 6)
//              copy 13 -> store 901 (flags 2), copy 13 -> store 902 (flags 4),
//              copy 13 -> store 903 (flags 7), copy 51 -> store 904 (flags 6, policy 5)
//   subclients data/log  1001 5/3, 1002 5/5, 1003 1/0, 1004 0/7,
//              1005 3/0 of agent type 603, 1006 3/0 uninstalled (status 0x4)
#include "support/QueryPlan.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace storagefx {

constexpr const char* kSecret = "s3cret-media-pass";
constexpr int kIndexAsFullAppType = 603;

using testlog::allLines;
using testlog::findLine;

// Whether any captured line holds that text.
inline bool anyLineHas(const EvLogCapture& capture, const std::string& text)
{
    for (const EvLogRecord& r : capture.records())
        if (r.text.find(text) != std::string::npos)
            return true;
    return false;
}

using testlog::logged;

}  // namespace storagefx

class StoragePolicyTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        const std::string secret = storagefx::kSecret;
        exec("INSERT INTO archGroup (id, defaultCopy, name, maxStreams, flags, mediaPassword, "
             "SubclientExtensionTimeStampEncrypted) VALUES "
             "(3, 31, 'Gold', 4, 256, '" + secret + "', '" + secret + "'), (4, 41, 'Bronze', 1, 0, '" + secret +
             "', ''), (5, 51, 'Silver', 2, 16384, '" + secret + "', ''), (7, 71, 'Logs', 1, 0, '" + secret +
             "', ''), (9, 15, 'Tape', 1, 0, '" + secret + "', ''), (10, 15, 'Vault', 1, 0, '" + secret + "', '')");
        exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, extendedFlags, destMediaCopyId, "
             "DDBLimitExtensionTimeStampEncrypted) VALUES "
             "(12, 3, 1, 'Primary', 0, 15, '" + secret + "'), (13, 3, 2, 'Aux', 0, 15, ''), "
             "(14, 3, 3, 'Spare', 2, 12, ''), (15, 9, 1, 'TapeCopy', 0, 0, ''), (31, 3, 1, 'GoldPrimary', 0, 0, ''), "
             "(41, 4, 1, 'BronzePrimary', 0, 0, ''), (51, 5, 1, 'SilverPrimary', 0, 0, ''), "
             "(71, 7, 1, 'LogsPrimary', 0, 0, '')");
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, ZorbitId, flags) VALUES "
             "(12, 900, 2, 6), (41, 900, 2, 6), (13, 901, 2, 2), (13, 902, 2, 4), (13, 903, 2, 7), (51, 904, 2, 6)");
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, dataArchGrpID, logArchGrpID, "
             "subclientName, subclientStatus) VALUES "
             "(1001, 20, 33, 1, 1, 5, 3, 'sc1001', 0), (1002, 20, 33, 1, 1, 5, 5, 'sc1002', 0), "
             "(1003, 20, 33, 1, 1, 1, 0, 'sc1003', 0), (1004, 20, 33, 1, 1, 0, 7, 'sc1004', 0), "
             "(1005, 20, 603, 1, 1, 3, 0, 'sc1005', 0), (1006, 20, 33, 1, 1, 3, 0, 'sc1006', 4)");
    }

    // Points the subclient's data policy elsewhere (a changed configuration).
    void setDataPolicy(int subclientId, int policyId)
    {
        exec("UPDATE APP_Application SET dataArchGrpID = " + std::to_string(policyId) +
             " WHERE id = " + std::to_string(subclientId));
    }

    static std::string appNumber(int subclientId) { return "2:" + std::to_string(subclientId); }
    static KMOpType op(int value) { return static_cast<KMOpType>(value); }
    static KMBkpLevel level(int value) { return static_cast<KMBkpLevel>(value); }
};

#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>
#include <vector>

namespace storagefx {

// The plan's lines for "SELECT * FROM <table> WHERE <where>" as the adapter
// turns it, read on a connection of its own.
inline std::vector<std::string> queryPlan(const std::string& folder, const std::string& table, const std::string& where)
{
    const std::string text = "SELECT * FROM " + table + " WHERE " + where;
    return queryPlanLines(folder, text);
}

// Whether a plan walks a table whole (a SCAN without an index).
inline bool scansWhole(const std::vector<std::string>& plan)
{
    for (const std::string& line : plan)
        if (line.rfind("SCAN ", 0) == 0 && line.find("USING") == std::string::npos &&
            line.find("VIRTUAL TABLE") == std::string::npos)
            return true;
    return false;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

}  // namespace storagefx
