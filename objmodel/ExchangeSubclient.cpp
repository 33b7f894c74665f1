// The Exchange subclient's own backup level, kept as a subclient property.
#include "objmodel/ConfigProps.h"
#include "objmodel/SubclientTypes.h"

namespace {
constexpr const char* kExchangeBackupLevel = "Exchange Backup Level";
}  // namespace

int MsExchangeSubclient::getBackupLevel(int& level, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(kmobj::PropOwner::Subclient, getSubclientId(), kExchangeBackupLevel, value, tran);
    if (rc == 0)
        level = static_cast<int>(value);
    return rc;
}
