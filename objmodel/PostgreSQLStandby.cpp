// The standby of a PostgreSQL instance, kept as the instance's property.
#include "objmodel/ConfigProps.h"
#include "objmodel/InstanceTypes.h"

int PostgreSQLInstance::getStandbyInstance(int& standby, void* tran)
{
    long long value = 0;
    const int rc =
        kmobj::getProp(kmobj::PropOwner::Instance, getInstanceId(), "PostgreSQL Standby Instance", value, tran);
    if (rc == 0)
        standby = static_cast<int>(value);
    return rc;
}
