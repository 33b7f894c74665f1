// The texts a virtual machine's client keeps about it, as its status reports
// recorded them in the client's properties.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"

using kmobj::PropOwner;
namespace prop = kmobj::prop;

int ClientProperties::getVMName(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMName, text, tran);
}

int ClientProperties::getVMDatastore(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMDatastore, text, tran);
}

int ClientProperties::getVMHardwareVersion(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMHardwareVersion, text, tran);
}

int ClientProperties::getVMHostVersion(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMHostVersion, text, tran);
}

int ClientProperties::getVMInstanceSize(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMInstanceSize, text, tran);
}

int ClientProperties::getVMOperatingSystem(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMOperatingSystem, text, tran);
}

int ClientProperties::getVMToolsVersion(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMToolsVersion, text, tran);
}
