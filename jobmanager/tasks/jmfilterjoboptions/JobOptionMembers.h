#pragma once
// The members of the job option message (TMMsg 12/262) that the filters test
// and clear: member id, class key and member key as the message library takes
// them, and the name setMemberTestBit clears them by.
namespace jobopt {

struct Member {
    int id;
    unsigned long classKey;
    unsigned long memberKey;
    const char* name;
};

// The backup options object (TMMsg 12/111) in the job option message.
constexpr Member kBackupOptions{1, 213692018, 5333250, nullptr};
constexpr int kBackupOptionsNamespace = 12;
constexpr int kBackupOptionsMessage = 111;

// Members of the backup options.
constexpr Member kRunIncrementalBackup{16, 206071031, 1284849, "runIncrementalBackup"};
constexpr Member kIncLevel{17, 206071031, 9915974, "incLevel"};
constexpr Member kDoNotTruncateLog{32, 206071031, 15184022, "doNotTruncateLog"};
constexpr Member kSybaseSkipFullAfterLogBkp{37, 206071031, 3600186, "sybaseSkipFullafterLogBkp"};
constexpr Member kTruncateLogsOnSource{47, 206071031, 2884143, "truncateLogsOnSource"};
// Their sub-object of member 6 (TMMsg 12/325).
constexpr Member kSubObject{6, 206071031, 339625, nullptr};
constexpr int kSubObjectNamespace = 12;
constexpr int kSubObjectMessage = 325;

// Members of the sub-object.
constexpr Member kFollowMountPoints{5, 201566438, 4272619, "followMountPoints"};
// One id for both the presence test and the value: the message definitions
// hold "granularrecovery" at 34.
constexpr Member kGranularRecovery{34, 201566438, 1281781, "granularrecovery"};
constexpr Member kVerifySynthFull{9, 201566438, 516978, "verifySynthFull"};
constexpr Member kIgnorErrorInSynthFull{10, 201566438, 13221937, "ignorErrorInSynthFull"};
constexpr Member kEnforceTransactionLogUsage{18, 201566438, 3896953, "enforceTransactionLogUsage"};

}  // namespace jobopt
