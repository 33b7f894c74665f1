// Settings of virtual-server subclients, backup sets and instances.
#include "objmodel/AgentProps.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/SubclientTypes.h"

using kmobj::PropOwner;
namespace prop = kmobj::prop;

int VirtualServerSubclientConfiguration::setVMRefTimesBlob(const std::string& blob, void* tran)
{
    // The blob is written as a text property only after the subclient is found; otherwise the
    // existence code is returned and nothing is written.
    const int rc = kmobj::entityExists(PropOwner::Subclient, getSubclientId(), tran);
    return rc != 0 ? rc
                   : kmobj::setProp(PropOwner::Subclient, getSubclientId(), prop::kVMRefTimesBlob, kmobj::PROP_TYPE_TEXT,
                                    blob, tran);
}

int VirtualServerSubclientConfiguration::getBackupViewLevel(VirtualServerBackupViewLevelType& level, void* tran)
{
    // The number setting is read straight into the enum, whose values have no names here.
    return kmobj::readNumberSetting(PropOwner::Subclient, getSubclientId(), prop::kBackupViewLevel, level, tran);
}

int VirtualServerBackupSet::isESXAutoDiscover(bool& autoDiscover, void* tran)
{
    // Reads the backup set's setting straight into autoDiscover, with no existence check of the
    // backup set here.
    return kmobj::readSetting(PropOwner::BackupSet, getBackupSetId(), prop::kESXAutoDiscover, autoDiscover, tran);
}

int InstanceTypeVirtualServer::getInstanceType(unsigned long long& type, void* tran)
{
    // Like the other readers here, passes the caller's variable straight to the setting reader.
    return kmobj::readNumberSetting(PropOwner::Instance, getInstanceId(), prop::kVirtualServerInstanceType, type, tran);
}
