#pragma once
// The fields of the reports on a virtual-server job's virtual machines: the
// status report (JobManager::VMInfoReq / VMInfoResp, each virtual machine a
// JobManager::VMUpdateInfo) and the failed-VMs exchange with its stored
// procedure (JobManager::GetFailedVMsReq / GetFailedVMsResp). A field is
// named by its member number; the value index is the same number here.
#include "platform/msg/Messages.h"

namespace JobManager {
namespace VMReports {

// VMInfoReq, and VMInfoResp with the list of virtual machines.
constexpr int kJobId = 1;     // 64-bit
constexpr int kZorbitId = 2;  // 64-bit, read as int; 0: the local zorbit
constexpr int kVMs = 3;       // list of VMUpdateInfo

// GetFailedVMsReq (21, 28): the subclient and the operation type whose
// previous completed job is asked about. Its class number names the
// procedure that answers it (App_ExecuteSP).
constexpr long long kFailedVMsProcedure = 367811381;
constexpr int kSubclientId = 2;  // 64-bit
constexpr int kOpType = 3;       // 64-bit
// GetFailedVMsResp: that job (0 when there is none), its virtual machines
// that were not backed up (each a VMUpdateInfo with (1, 1) the client id,
// (2, 2) its name and (3, 6) its status), and an error code (1004: the
// request could not be read).
constexpr int kPreviousJobId = 1;  // 64-bit
constexpr int kFailedVMs = 2;      // list of VMUpdateInfo
constexpr int kErrorCode = 3;      // 64-bit

}  // namespace VMReports
}  // namespace JobManager
