// Indexing settings of clients, the index server of a single-pass archiving
// agent and the storage policies of an application.
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientProperties.h"

#include "Db/Tbl/APP_Application.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/StoragePropNames.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

namespace {

using kmobj::PropOwner;
namespace sp = kmobj::storageprop;

}  // namespace

int ClientProperties::getDataClassificationPlanId(int& planId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Client, m_clientId, sp::kDataClassificationPlan, planId, tran);
}

int ClientProperties::getUsingIndexingV2_1(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Client, m_clientId, sp::kUsingIndexingV2_1, on, tran);
}

int ClientProperties::setUsingIndexingV2_1(bool on, void* tran)
{
    return kmobj::writeSetting(PropOwner::Client, m_clientId, sp::kUsingIndexingV2_1, on ? 1 : 0, tran);
}

int ClientProperties::getVSASubclientSuccessfullyCataloged(unsigned long& subclientId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Client, m_clientId, sp::kVSASubclientCataloged, subclientId, tran);
}

int ClientProperties::getPropertyFlag(unsigned int propertyId, bool& on, void* tran)
{
    // Only the content index engine property id is served; any other id returns KM_PROP_NOT_FOUND
    // without a read.
    if (propertyId != sp::kContentIndexEnginePropId)
        return KM_PROP_NOT_FOUND;
    return kmobj::readSetting(PropOwner::Client, m_clientId, sp::kContentIndexEngine, on, tran);
}

int ApplicationTypeSinglex::getIndexServer(int& id, void* tran)
{
    std::string text;
    // The index server is stored as text, so it is parsed below; a read error is passed through.
    const int rc = kmobj::getAgentProp(getClientId(), getAppTypeId(), sp::kSinglexIndexServer, text, nullptr, tran);
    if (rc != 0)
        return rc;
    // errno is cleared because strtol only sets it on overflow.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text, overflow, trailing characters such as "12a" or "42 ", and values outside
    // int range where long is wider. Leading whitespace is accepted because strtol skips it.
    if (text.empty() || errno != 0 || *end != '\0' || value < -2147483648L || value > 2147483647L)
        return KM_PROP_BAD_VALUE;
    // id is written only after the text has passed every check.
    id = static_cast<int>(value);
    return 0;
}

int ApplicationId::updateArchiveGroups(unsigned long dataPolicyId, unsigned long logPolicyId, void* tran)
{
    // An ApplicationId that was never loaded returns DB_NO_DATA without touching the table.
    if (!m_loaded)
        return DB_NO_DATA;
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_appId));
    // Both policy ids are written in one update of the application row with m_appId.
    return app.rowUpdate("dataArchGrpID = %d, logArchGrpID = %d", static_cast<int>(dataPolicyId),
                         static_cast<int>(logPolicyId));
}
