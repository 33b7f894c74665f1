// Display names of the message definitions' enum values.
#include "platform/msg/WXMessageBase.h"

#include <strings.h>

namespace {

struct EnumName {
    const char* enumName;
    int value;
    const char* name;
};

// The values the library shows by name.
constexpr EnumName kEnumNames[] = {
    {"SyncStatusType", 0, "SYNC_STATUS_NONE"},
    {"SyncStatusType", 1, "SYNC_STATUS_IN_PROGRESS"},
    {"SyncStatusType", 2, "SYNC_STATUS_COMPLETED"},
    {"SyncStatusType", 3, "SYNC_STATUS_FAILED"},
    {"SyncStatusType", 4, "SYNC_STATUS_PARTIAL"},
};

}  // namespace

std::string WXMessageBase::getEnumString(const std::string& enumName, int value)
{
    for (const EnumName& e : kEnumNames)
        if (e.value == value && strcasecmp(e.enumName, enumName.c_str()) == 0)
            return e.name;
    return std::to_string(value);
}
