#pragma once
// The names of a virtual machine's properties, as its APP_VMProp rows carry
// them, indexed by the property's bit in JMVMProp's dirty mask. The status
// rules and reports select rows by these names too.

namespace jmvm {

constexpr int kPropertyCount = 52;

inline constexpr const char* kPropertyNames[kPropertyCount] = {
    "vmHardwareVersion",          // 0
    "vmTransportMode",            // 1
    "vmCBTStatus",                // 2
    "vmBackupType",               // 3
    "vmSize",                     // 4
    "vmBackupStartTime",          // 5
    "vmBackupEndTime",            // 6
    "vmFailureReason",            // 7
    "vmStatus",                   // 8
    "vmUsedSpace",                // 9
    "vmOperatingSystem",          // 10
    "vmStubStatus",               // 11
    "vmGUID",                     // 12
    "vmAgent",                    // 13
    "vmPowerState",               // 14: the time since which it is powered off
    "vmHost",                     // 15
    "vmToolsVersion",             // 16
    "vmGuestSize",                // 17
    "vmIsArchivedByCurrJob",      // 18
    "vmIsPoweredOffByCurrJob",    // 19
    "vmIsGuestSizeValid",         // 20
    "vmDestinationVM",            // 21
    "vmRestoredSize",             // 22
    "vmPowerStatus",              // 23
    "vmSyncStatus",               // 24
    "vmLastSyncedBkpJob",         // 25
    "vmApplJobDetails",           // 26
    "vmInstanceSize",             // 27
    "vmHostVersion",              // 28
    "vmPseudoJobID",              // 29
    "vmDatastore",                // 30
    "vmApplAwareWorkFlowJobId",   // 31
    "vmESXProxy",                 // 32
    "vmNumHostCPUSockets",        // 33
    "vmTotalFiles",               // 34
    "vmSuccessfulCIedFiles",      // 35
    "vmFailedCIedFiles",          // 36
    "vmDestinationVendor",        // 37
    "vmPercentComplete",          // 38
    "vmVmSourceBkpJobId",         // 39
    "vmArchFileId",               // 40
    "vmAppId",                    // 41
    "vmAppGuid",                  // 42
    "vmBackupSetGuid",            // 43
    "vmCreateSnapshotDuration",   // 44
    "vmDeleteSnapshotDuration",   // 45
    "vmSnapshotSize",             // 46
    "vmBkpLevel",                 // 47
    "vmLastSuccessfulBackupTime", // 48
    "vmCurrentThroughput",        // 49
    "vmAverageThroughput",        // 50
    "vmBackupErrorFlags",         // 51
};

// The names other code selects rows by.
constexpr const char* kStatus = "vmStatus";
constexpr const char* kFailureReason = "vmFailureReason";
constexpr const char* kBkpLevel = "vmBkpLevel";
constexpr const char* kGuestSize = "vmGuestSize";
constexpr const char* kIsGuestSizeValid = "vmIsGuestSizeValid";

}  // namespace jmvm
