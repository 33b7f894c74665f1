// What a virtual machine's client keeps about it in the client's properties,
// as its status reports record them: texts, flags, its instance, times.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"

using kmobj::PropOwner;
namespace prop = kmobj::prop;

// Each getter writes text only on success. On KM_PROP_NOT_FOUND or a database error, text keeps
// what the caller passed.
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

// Each setter stamps the client's current row of that name with the time of the change and adds a
// new current row of text type, so the old value stays as history. An empty text is stored as a
// value, not as a removal. Without a transaction, the change commits or rolls back on its own.
int ClientProperties::setVMDatastore(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMDatastore, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVMHardwareVersion(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMHardwareVersion, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVMHostVersion(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMHostVersion, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVMInstanceSize(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMInstanceSize, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVMOperatingSystem(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMOperatingSystem, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVMToolsVersion(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMToolsVersion, kmobj::PROP_TYPE_TEXT, text, tran);
}

int ClientProperties::setVSAProjectId(const std::string& text, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVSAProjectId, kmobj::PROP_TYPE_TEXT, text, tran);
}

// Read through the numeric getProp, so a stored text that is not a whole decimal number gives
// KM_PROP_BAD_VALUE and leaves flags as they were.
int ClientProperties::getVMVirtualEntityFlags(unsigned long& flags, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMVirtualEntityFlags, value, tran);
    if (rc == 0)
        flags = static_cast<unsigned long>(value);
    return rc;
}

// Stored as decimal text of integer type: flags 0x201 are written as "513" and read back by
// getVMVirtualEntityFlags as 513.
int ClientProperties::setVMVirtualEntityFlags(unsigned long flags, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMVirtualEntityFlags, static_cast<long long>(flags),
                          tran);
}

// Works as getVMVirtualEntityFlags does: a stored "42" gives instanceId 42, and a stored text that
// is not a number gives KM_PROP_BAD_VALUE.
int ClientProperties::getVMInstanceID(unsigned long& instanceId, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Client, m_clientId, prop::kVMInstanceId, value, tran);
    if (rc == 0)
        instanceId = static_cast<unsigned long>(value);
    return rc;
}

int ClientProperties::setVMInstanceID(unsigned long instanceId, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMInstanceId, static_cast<long long>(instanceId),
                          tran);
}

// The time is stored as given, with no conversion, through the long long form of setProp.
int ClientProperties::setVMDeletionTime(long long time, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMDeletionTime, time, tran);
}

// The int is widened before storing, so a heartbeat of 1800 is kept as "1800" with integer type.
int ClientProperties::setVMHeartbeat(int time, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kVMHeartbeat, static_cast<long long>(time), tran);
}

// Takes the same path as setVMHeartbeat: widened to long long and stored as decimal text.
int ClientProperties::setHostCPUSockets(int sockets, void* tran)
{
    return kmobj::setProp(PropOwner::Client, m_clientId, prop::kHostCPUSockets, static_cast<long long>(sockets), tran);
}
