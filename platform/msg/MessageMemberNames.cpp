// The member names of the job option message's nested objects that the job
// manager clears by name before a job runs.
#include "platform/msg/MessageMemberNames.h"

namespace {

// TMMsg (12): the backup options (111) and their sub-object of member 6 (325).
constexpr WXMemberNameEntry kNames[] = {
    {12, 111, "runIncrementalBackup", 16},
    {12, 111, "incLevel", 17},
    {12, 111, "doNotTruncateLog", 32},
    {12, 111, "sybaseSkipFullafterLogBkp", 37},
    {12, 111, "truncateLogsOnSource", 47},
    {12, 325, "followMountPoints", 5},
    {12, 325, "verifySynthFull", 9},
    {12, 325, "ignorErrorInSynthFull", 10},
    {12, 325, "enforceTransactionLogUsage", 18},
    {12, 325, "granularrecovery", 34},
};

}  // namespace

const WXMemberNameEntry* wxKnownMemberNames(size_t& count)
{
    count = sizeof kNames / sizeof kNames[0];
    return kNames;
}
