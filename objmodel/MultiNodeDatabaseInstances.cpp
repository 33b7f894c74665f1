// The physical machines of multi-node database instances as the
// configuration records them: DB2 partitions, SAP HANA hosts, the proxy and
// replicas of an SQL Server availability group, and the proxies of an SQL
// Server agent that runs as a cloud database engine.
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/PhysicalNodePropNames.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"

namespace nodeprop = kmobj::nodeprop;
using kmobj::PropOwner;

namespace {

template <class Number>
int instanceNumber(unsigned long instanceId, const char* name, Number& value, void* tran)
{
    long long number = 0;
    const int rc = kmobj::getProp(PropOwner::Instance, instanceId, name, number, tran);
    if (rc == 0)
        value = static_cast<Number>(number);
    return rc;
}

}  // namespace

int DB2Instance::getNumberOfPartitionClients(int& count, void* tran)
{
    return instanceNumber(getInstanceId(), nodeprop::kDB2PartitionCount, count, tran);
}

int DB2Instance::getPartitionClients(std::string& clients, void* tran)
{
    return kmobj::getProp(PropOwner::Instance, getInstanceId(), nodeprop::kDB2PartitionClients, clients, tran);
}

int SAPHANAInstance::getDBInstances(std::string& clients, void* tran)
{
    return kmobj::getProp(PropOwner::Instance, getInstanceId(), nodeprop::kSAPHANADBInstances, clients, tran);
}

int MSSQLAGInstance::getProxyClientId(unsigned long& clientId, void* tran)
{
    return instanceNumber(getInstanceId(), nodeprop::kMSSQLAGProxyClient, clientId, tran);
}

int MSSQLAGInstance::getAvailabilityReplicas(std::string& xml, void* tran)
{
    return kmobj::getProp(PropOwner::Instance, getInstanceId(), nodeprop::kMSSQLAGReplicas, xml, tran);
}

int ApplicationTypeMSSQL::getCloudProxyServers(std::wstring& xml, void* tran)
{
    std::string text;
    const int rc = kmobj::getAgentProp(getClientId(), getAppTypeId(), nodeprop::kSQLCloudProxyServers, text, nullptr,
                                       tran);
    if (rc == 0)
        xml = FXString::ToWString(text);
    return rc;
}
