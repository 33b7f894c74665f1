#pragma once
// Types and texts of recording one virtual machine of a status report.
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
