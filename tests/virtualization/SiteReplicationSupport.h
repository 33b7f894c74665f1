/*
 * Seeds five site-replication rows for subclient 5000 and gives the tests two views of them.
 * records() reads the rows back through VSASiteReplication, and update() runs the app's
 * last-run-time update for job 500 at a fixed run time. vmList() builds the serialized VM id list
 * that update() takes. Tests compare records() against kUntouched to see which rows an update
 * changed.
 */
#pragma once
// The site-replication records of subclient 5000: replications REP-1 (four
// records) and REP-2 (one), each record in its own status and state. The
// suite is instantiated in site_replication_records_test.cpp; the fail-over
// sources' suite builds on it.
#include "VSAJobsSupport.h"

#include "objmodel/Adapters.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

#include <string>
#include <vector>

class ReplicationRecords : public VSAJobsTest {
protected:
    static constexpr long long kJob = 500;
    static constexpr long kRunTime = 1700001234;

    void SetUp() override
    {
        VSAJobsTest::SetUp();
        // id, GUID, source, destination (null: none), status, state
        addRecord(11, "REP-1", "SRC-A", "'DST-A'", 1, 1);
        addRecord(12, "REP-1", "SRC-B", "'DST-B'", 11, 6);
        addRecord(13, "REP-1", "SRC-C", "'DST-C'", 2, 2);
        addRecord(14, "REP-1", "SRC-D", "NULL", 1, 8);
        addRecord(21, "REP-2", "SRC-R2", "'X'", 11, 15);
    }
    void TearDown() override
    {
        // Clears the options stored on EvTask during the test before the base fixture tears down.
        EvTask::clearStoredOptions();
        VSAJobsTest::TearDown();
    }
    // destination is pasted into the SQL without quoting, so callers pass either a quoted literal
    // such as 'DST-A' or the word NULL; the other text goes through cfg::q.
    static void addRecord(int id, const std::string& guid, const std::string& source, const std::string& destination,
                          int status, int state)
    {
        cfg::sql("INSERT INTO APP_VSASiteReplication (replicationId, replicationGuid, subclientId, sourceVmGuid, "
                 "destinationVmGuid, status, replicationState) VALUES (" + vsa::n(id) + ", " + cfg::q(guid) +
                 ", 5000, " + cfg::q(source) + ", " + destination + ", " + vsa::n(status) + ", " + vsa::n(state) +
                 ")");
    }
    // "id:status:lastRestoreTime" of every record, by id.
    static std::string records()
    {
        std::string out;
        VSASiteReplication replication;
        App::VSAReplicationInfo query;
        KmEntities::SubClientEntity subclient;
        subclient.setint64(0, 0, 5000);
        query.setObjectAccessor(10, 25, subclient);
        std::vector<App::VSAReplicationInfo> all;
        std::string error;
        // A nonzero return fails the test with the error text but still formats whatever records
        // came back.
        EXPECT_EQ(0, replication.getSiteReplication(query, all, error, nullptr)) << error;
        for (const auto& r : all)
            out += (out.empty() ? "" : " ") + vsa::n(r.getint64(1)) + ":" + vsa::n(r.getint64(17)) + ":" +
                   (r.isSet(14) ? r.getstring(14, 32) : "-");
        return out;
    }
    static std::string vmList(const std::vector<int>& ids)
    {
        TMMsg::EntityListResp list;
        std::vector<WXMessageBase> entries;
        for (int id : ids) {
            TMMsg::IdIdName entry;
            entry.setint64(1, 1, id);
            entries.push_back(entry);
        }
        list.setlistobject(1, 1, entries);
        return list.serialize();
    }
    // Returns the call's result code, and copies the error text out only when errorOut is given.
    int update(const char* guid, const std::string& vms, int jobStatus, std::string* errorOut = nullptr)
    {
        std::string error;
        const int rc = app.updateSiteReplicationLastRunTime(kJob, guid, kRunTime, vms, error,
                                                            static_cast<KMJobStatus>(jobStatus));
        if (errorOut)
            *errorOut = error;
        return rc;
    }
    // This is what records() yields for the seeded rows before any update: each status as added
    // and no restore time.
    static constexpr const char* kUntouched = "11:1:- 12:11:- 13:2:- 14:1:- 21:11:-";
};
