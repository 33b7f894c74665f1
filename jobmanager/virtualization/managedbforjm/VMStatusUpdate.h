#pragma once
// Types of the status reports of virtual machines.
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

class DBtran;
class JMFerlinUpdateStatus;

// The SET texts of a virtual machine's status row, tab runs included: with
// a new status-message list and without one.
namespace vmstatus {
constexpr const char* kSetStatus = "status = %ld,\t\t\t\t\t\t\t\t\t\t\tcategory = %ld \t\t";
constexpr const char* kSetStatusAndMessage =
    "status = %ld,\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tcategory = "
    "%ld,\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tstatusMessage = '%s'";
}  // namespace vmstatus

// What a per-VM job's update tells of its virtual machine.
struct VMUpdateFields {
    int state = 0;                   // a job state of the per-VM job (KMJobState)
    long long pseudoVMJobId = 0;     // the per-VM job; 0: none
    float currentThroughput = -1.0f; // -1.0: none
};
