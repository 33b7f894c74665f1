/*
 * Resolves the ER application from the global number setting and caches it in m_app, so later
 * calls skip both reads. getERArchiveGroup reads that application's configuration row for its data
 * storage policy id. A failed load caches nothing, so the next call tries again.
 */
#include "objmodel/ERAppId.h"

#include "Db/Tbl/APP_Application.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

ApplicationId* ERAppId::getERAppId(void* tran)
{
    if (m_app)
        return m_app.get();
    std::string number;
    if (KMGlobalParam().get(KM_PARAM_ER_APP_NUMBER, number, tran) != 0)
        return nullptr;
    auto app = std::make_unique<ApplicationId>(number);
    if (app->getApplicationId(tran) != 0)
        return nullptr;
    m_app = std::move(app);
    return m_app.get();
}

int ERAppId::getERArchiveGroup(unsigned long& archGroupId, void* tran)
{
    ApplicationId* app = getERAppId(tran);
    if (!app)
        return KM_PROP_NOT_FOUND;
    APP_Application row(kmobj::asTran(tran));
    row.setWhere("id = %d", static_cast<int>(app->getAppId()));
    const int rc = kmobj::readOneRow(row);
    if (rc == 0)
        archGroupId = static_cast<unsigned long>(static_cast<unsigned int>(row.getDataPtr()->dataArchGrpID));
    return rc;
}
