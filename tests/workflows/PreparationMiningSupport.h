#pragma once
// The completed backups a preparation-and-mining workflow takes up. The
// suite is instantiated in preparation_mining_queries_test.cpp.
#include "WorkflowFixture.h"

#include "Db/Tbl/JMBkpStats.h"

#include <list>
#include <vector>

class PreparationMining : public WorkflowTest {
protected:
    using Jobs = std::list<JMBkpStats_t>;
    using V = std::vector<int>;
    static constexpr KMAppType kFileSystem = static_cast<KMAppType>(33);
    static constexpr KMAppType kLocalType = static_cast<KMAppType>(9);

    // Application 1001, three full cycles (end time, status 1 unless said):
    //   cycle 3: 11 (1000), 12 (1100, prepared by 900), 13 (1200, snapshot 59)
    //   cycle 4: 21 (1300, 59), 22 (1400, 65, prepared by 901), 23 (1500, failed), 24 (1600, partial)
    //   cycle 5: 31 (1700, 59), 32 (1800)
    // Application 1002: 41 (1350, cycle 4, 59). Backup sets: 71 from zorbit 7,
    // 72 from the local zorbit, 73 unknown.
    void SetUp() override
    {
        WorkflowTest::SetUp();
        backup(11, 1000, 3);
        backup(12, 1100, 3, 4, 1, 900);
        backup(13, 1200, 3, 59);
        backup(21, 1300, 4, 59);
        backup(22, 1400, 4, 65, 1, 901);
        backup(23, 1500, 4, 4, 2);
        backup(24, 1600, 4, 4, 3);
        backup(31, 1700, 5, 59);
        backup(32, 1800, 5);
        backup(41, 1350, 4, 59, 1, 0, 1002);
        exec("INSERT INTO APP_BackupSetName (id, origZBId) VALUES (71, 7), (72, 2)");
    }
    void backup(int jobId, long long end, int cycle, int opType = 4, int status = 1, int preparedBy = 0,
                int appId = 1001)
    {
        master(jobId);
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, opType, servEndDate, fullCycleNum, "
             "jobIdPrepared) VALUES (" +
             n(jobId) + ", 2, " + n(appId) + ", " + n(status) + ", " + n(opType) + ", " + n(end) + ", " + n(cycle) +
             ", " + n(preparedBy) + ")");
    }
    static std::vector<int> ids(const Jobs& jobs)
    {
        std::vector<int> out;
        for (const JMBkpStats_t& j : jobs)
            out.push_back(j.jobId);
        return out;
    }
    static int preparedBy(int jobId)
    {
        JMBkpStats t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = 2", jobId);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->jobIdPrepared : -1;
    }
};
