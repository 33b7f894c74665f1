#pragma once
// The data-copied statistics tests: a job of the local zorbit with two copies
// of its storage policy, copy 15 writing to the media of copy 14 (no copy of
// the policy), and the copy messages the statistics are made of.
#include "support/StatsTestSupport.h"

#include "jobmanager/historyqueries/jmdatacopiedstats/JMDataCopiedStats.h"

namespace copiedstats {

inline constexpr int kJob = 101;
inline constexpr int kPolicy = 3;

inline JobManager::ArchCopyInfo copyInfo(long long copyId, long long srcCopyId = 0, long long bytes = 0,
                                         long long mediaTime = 0, long long dataToCopy = 0,
                                         const char* failure = nullptr, const char* name = nullptr)
{
    JobManager::ArchCopyInfo info;
    KmEntities::StoragePolicyCopyEntity destination;
    destination.setInt64(1, copyId);
    if (name)
        destination.setString(2, name);
    info.setMessage(1, destination);
    KmEntities::StoragePolicyCopyEntity source;
    source.setInt64(1, srcCopyId);
    info.setMessage(4, source);
    if (bytes)
        info.setInt64(2, bytes);
    if (mediaTime)
        info.setInt64(3, mediaTime);
    if (dataToCopy)
        info.setInt64(5, dataToCopy);
    if (failure)
        info.setString(7, failure);
    return info;
}

inline EvMessageContainer message(int id)
{
    EvMessageContainer m;
    m.SetMessageID(id, true);
    m.SetMessageType(EV_MESSAGE_TYPE_VALIDATION);
    m << "an argument";
    return m;
}

// Storing a message of this id fails.
inline const char* const kRefusedMessageTrigger =
    "CREATE TRIGGER refuse_999 BEFORE INSERT ON JMFailureReasonMsg WHEN NEW.messageId = 999 "
    "BEGIN SELECT RAISE(ABORT, 'refused'); END";

}  // namespace copiedstats

class DataCopiedStats : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        ASSERT_EQ(0, addJob(copiedstats::kJob));
        ASSERT_EQ("", addCopy(12, copiedstats::kPolicy, "Primary"));
        // Copy 15 writes to the media of copy 14, which is no copy of the policy.
        ASSERT_EQ("", addCopy(15, copiedstats::kPolicy, "Media copy", 2, 14));
    }
};
