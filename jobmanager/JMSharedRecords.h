#pragma once
// Records that cross the database facade's interface in caller-owned lists,
// vectors and maps. Plain values: copies are deep, moves move the texts, and
// the numbers start at 0.
#include <string>

// One client of a software-update job.
struct JMClientStatus {
    int status = 0;
    int category = 0;
    int discoverPhaseStatus = 0;
    unsigned long clientId = 0;
    std::string clientName;
    std::string clientRegistry;  // empty when the row has none
};

// One pending resource-allocation request of a job.
struct AllocationRequestInfo_t {
    long long jobId = 0;
    std::string requestKey;   // the item's text before the first ":"
    std::string requestData;  // after it, up to the next ":"
};

// One multi-node reservation of a job.
struct MultiNodeReservationInfo_t {
    int attribute = 0;
    int dataPart1 = 0;
    int dataPart2 = 0;
    int dataPart3 = 0;
    int intData = 0;  // the processing result; -1 while not processed
};

// One subscriber to the completion of a job.
struct JMJobCompletionSubscribers {
    int attribute = 0;
    int intData = 0;
    std::string data;
};

// One volume written by a disaster-recovery backup of the central database.
struct VolumeCopyEl_t {
    long long archCopyId = 0;
    long long volumeId = 0;
    long long volumeFlags = 0;
    long long mediaId = 0;
    std::string uniqueId;
    std::string barCode;
    long long mediaTypeId = 0;
    long long mediaFlags = 0;
};
