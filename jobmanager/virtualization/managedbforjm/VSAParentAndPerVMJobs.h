#pragma once
// Types of the virtual-server job structure: what the parent of a per-VM
// backup reports about itself, and the conditions that walk from a parent to
// its per-VM children. The condition texts are kept here, as they are sent,
// so that their exact form is checked in one place.
#include "platform/msg/Messages.h"
#include "platform/records/KMTypes.h"
#include "platform/time/MDTime.h"

struct RunningBackups_t;

// The parent of a per-VM virtual-server backup, as isVSAJobInPerVMMode reports it.
struct VSAParentJobInfo {
    int opType = 0;           // per-VM operation types reported as their plain ones
    int initFrom = 0;
    int storagePolicy = 0;
    long long jobIdActedOn = 0;
    MDTime jobStartTime;
};

namespace vsajobs {

constexpr int kVirtualServerAppType = 106;
constexpr int kBackupOpType = 4;
constexpr long long kPerVMParentBit = 0x40000000;
constexpr int kPerVMChildBit = 0x4000000;
constexpr int kPerVMLinkType = 7;
constexpr int kPerVMChildOption = 53;

// The live per-VM job of one virtual machine under a parent: zorbit, VM
// client, link type, parent job.
constexpr const char* kPseudoVMLiveWhere =
    "zorbitId = %d AND targetClientId = %d\t\t\t\t\tAND EXISTS (SELECT 1 FROM JMJobDataLink WITH(NOLOCK) WHERE "
    "JMBkpJobInfo.jobId = JMJobDataLink.childJobId AND JMBkpJobInfo.zorbitId = JMJobDataLink.zorbitId\tAND "
    "\t\t\t\t\t\t\tJMJobDataLink.linkType = %d AND JMJobDataLink.parentJobId = %ld)";
// The same among completed jobs.
constexpr const char* kPseudoVMCompletedWhere =
    "zorbitId = %d AND targetClientId = %d\t\t\t\t\tAND EXISTS (SELECT 1 FROM JMJobDataLink WITH(NOLOCK) WHERE "
    "JMBkpStats.jobId = JMJobDataLink.childJobId AND JMBkpStats.zorbitId = JMJobDataLink.zorbitId\tAND "
    "\t\t\t\t\t\t\tJMJobDataLink.linkType = %d AND JMJobDataLink.parentJobId = %ld )";
// The option-53 rows of a parent whose child still has a live row: parent
// job, zorbit, option id.
constexpr const char* kActivePseudoVMJobsWhere =
    "jobId = %lld AND zorbitId = %d AND attributeId = %d \t\t\t\t\t\t AND EXISTS(SELECT 1 FROM JMJobInfo JI WHERE "
    "JI.jobId = attributeValue)";
// The live per-VM children of a parent: zorbit, the child bit twice, link
// type, parent job.
constexpr const char* kActivePseudoVMJobMapWhere =
    "zorbitId = %d AND bkpAttributesEx & %d = %d \t\t\t\t\t\tAND EXISTS(SELECT 1 FROM JMJobDataLink WITH(NOLOCK) "
    "WHERE JMBkpJobInfo.jobId = JMJobDataLink.childJobId AND JMBkpJobInfo.zorbitId = JMJobDataLink.zorbitId\tAND "
    "\t\t\t\t\t\t\t\tJMJobDataLink.linkType = %d AND JMJobDataLink.parentJobId = %lld)";

// Job ids go into these conditions as their low 32 bits, unsigned, as the
// job tables hold them.
inline long jobIdText(long long jobId) { return static_cast<long>(static_cast<unsigned int>(jobId)); }
inline long long jobIdText64(long long jobId) { return static_cast<long long>(static_cast<unsigned int>(jobId)); }

}  // namespace vsajobs
