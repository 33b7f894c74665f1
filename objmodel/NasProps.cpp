// NAS settings of clients and of the file-system subclients of NAS clients.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/Entities.h"
#include "objmodel/PropertyLists.h"
#include "platform/settings/KMGlobalParam.h"

using kmobj::PropOwner;
namespace exprop = kmobj::exprop;

int ClientProperties::getDetectMAForNDMP(unsigned long& mediaAgentId, void* tran)
{
    // A client that does not exist returns its own code before the property is read.
    int rc = kmobj::clientExists(m_clientId, tran);
    if (rc != 0)
        return rc;
    long long value = 0;
    rc = kmobj::getProp(PropOwner::Client, m_clientId, exprop::kDetectMAForNDMP, value, tran);
    // When no media agent has been detected, value stays 0 and mediaAgentId becomes 0.
    if (rc == KM_PROP_NOT_FOUND)
        rc = 0;  // none detected
    if (rc == 0)
        mediaAgentId = static_cast<unsigned long>(value);
    return rc;
}

int ClientProperties::getNASMediaAgentName(std::string& name, void* tran)
{
    // The name is returned as stored, with no check that the client exists.
    return kmobj::getProp(PropOwner::Client, m_clientId, exprop::kNASMediaAgent, name, tran);
}

int SubclientConf::isUseNASCataLogSet(bool& useCatalog, void* tran)
{
    // The flag is read only after the subclient is known to exist.
    const int rc = kmobj::subclientExists(getSubclientId(), tran);
    return rc != 0 ? rc
                   : kmobj::getFlagProp(PropOwner::Subclient, getSubclientId(), exprop::kUseNASCatalog,
                                        useCatalog, tran);
}

int SubclientConf::setNASSubclientReferenceTime(long referenceTime, void* tran)
{
    const int rc = kmobj::subclientExists(getSubclientId(), tran);
    // referenceTime is widened to long long before setProp stores it.
    return rc != 0 ? rc
                   : kmobj::setProp(PropOwner::Subclient, getSubclientId(), exprop::kNASReferenceTime,
                                    static_cast<long long>(referenceTime), tran);
}
