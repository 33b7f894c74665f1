#pragma once
// What a job copied to each destination copy of one storage policy: bytes,
// media usage time, data still to copy, the copy's name and its failure-reason
// list, one JMDataCopiedStatsTable row per job and copy, written and read as
// JobManager::ArchCopyInfo messages. Results: 2 success, 1 failure.
#include "jobmanager/KMManageDBForJM.h"
#include "platform/event/EvEvent.h"
#include "platform/msg/Messages.h"
#include "platform/records/KMTypes.h"

#include <list>
#include <map>
#include <string>
#include <vector>

// A copy reserved for a stream reader; the host's record, of which only the
// key it is filed under (the copy id) is read here.
struct AMCopyReservationInfo {
};

// A reader of a job's streams: its source copy and the copies reserved for
// it, by copy id.
struct AMStreamReaderInfo {
    int srcCopyId = 0;
    std::map<int, AMCopyReservationInfo> copyReservations;
};

class JMDataCopiedStats : public KMManageDBForJM {
public:
    // archGroupId: the storage policy whose copies this object handles.
    explicit JMDataCopiedStats(int archGroupId = 0) : archGroupId(archGroupId) {}

    // Empties copies, then appends one message per copy row of the job.
    int getArchiveDataProcessed(std::vector<JobManager::ArchCopyInfo>& copies, long long jobId,
                                unsigned long zorbitId);
    // Hands text to JMUpdateDataCopiedStats (see its body for the format);
    // zorbitId is not read.
    int addDataProcessed(long long jobId, std::string text, unsigned long zorbitId);
    // Updates the row of the message's copy, or inserts it.
    int updateDataProcessed(JobManager::ArchCopyInfo& copy, long long jobId, unsigned long zorbitId);
    // Stores the messages as failure reasons and makes their ids the copy's
    // failure-reason list (the last stored first, under 256 characters).
    int updateFailureReason(std::list<EvMessageContainer>& messages, long long jobId, int srcCopyId, int copyId,
                            KMOpType opType, int phaseNumber, int agentType, unsigned long zorbitId);
    int updateFailureReason(EvMessageContainer& message, long long jobId, int srcCopyId, int copyId,
                            KMOpType opType, int phaseNumber, int agentType, unsigned long zorbitId);
    // Empties failure-reason lists: of one copy when srcCopyId and copyId are
    // both given, else of every copy of the job. The messages stay.
    int clearFailureReason(long long jobId, unsigned long zorbitId);
    int clearFailureReason(long long jobId, int srcCopyId, int copyId, unsigned long zorbitId);
    // Every copy reserved by the readers, in the local zorbit; always 2.
    int clearFailureReason(long long jobId, std::map<int, AMStreamReaderInfo>& readers);

private:
    EvEvent m_event;  // log context of this class's own lines
    int archGroupId;
};
