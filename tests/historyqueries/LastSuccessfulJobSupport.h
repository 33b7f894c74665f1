#pragma once
// The last successful job of subclient 1002 in the local zorbit, among
// successful jobs of several kinds, a failed one and one whose data is
// deleted. The suite runs in both binding modes (instantiated in
// last_successful_job_procedure_test.cpp).
#include "support/HistoryFixture.h"

#include "Db/Proc/JMGetLastSuccessfulJobForAppId.h"
#include "jobmanager/KMManageDBForJM.h"

inline constexpr long long kCdmBit = 0x400000000000000LL;

class LastSuccessfulJob : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // Subclient 1002, local zorbit: successful jobs of several kinds.
        auto add = [](CompletedBackup b) { ASSERT_EQ(0, b.insert()) << b.jobId; };
        CompletedBackup b = backup(601, 100, 200);  // full backup
        add(b);
        b = backup(602, 300, 400);                  // incremental, attribute 0x5, ex 0x30
        b.level = 2;
        b.attributes = 0x5;
        b.attributesEx = 0x30;
        add(b);
        b = backup(603, 500, 600);                  // snapshot, sub-operation 96
        b.opType = 59;
        b.subOpType = 96;
        add(b);
        b = backup(604, 500, 550);                  // snapshot, older end
        b.opType = 59;
        b.attributesEx = kCdmBit;
        add(b);
        b = backup(605, 700, 800);                  // failed: never the answer
        b.status = 2;
        add(b);
        b = backup(606, 610, 650);                  // status 14, data deleted
        b.status = 14;
        b.level = 2;
        b.dataStatus = 1;
        add(b);
    }

    // What the procedure selects for these inputs: the job id, or 0 for no row.
    static int proc(int appId, int zorbitId, int opType, long long level, long long attr, long long attrEx,
                    int subOp, long long attrExclude, long long attrExExclude, int subOpExclude, int flag,
                    long long* attrExOut = nullptr)
    {
        JMGetLastSuccessfulJobForAppId p(nullptr);
        p.setValues(appId, zorbitId, opType, level, attr, attrEx, subOp, attrExclude, attrExExclude, subOpExclude, flag);
        const int rc = getOneRow(&p, false, -1, 0);
        if (rc != 0)
            return rc == 100 ? 0 : -rc;
        if (attrExOut)
            *attrExOut = p.getDataPtr()->bkpAttributesEx;
        return p.getDataPtr()->outJobID;
    }
};
