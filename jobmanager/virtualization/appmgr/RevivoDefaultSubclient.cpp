// The file-system subclient a Revivo job runs under: the default subclient
// of the client's file-system agent.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Tbl/APP_Application.h"
#include "objmodel/ApplicationTypes.h"
#include "platform/db/DBtable.h"

namespace {

// Bit of subclientStatus that a row must have set to be picked as the default subclient.
constexpr int kDefaultSubclientBit = 8;

}  // namespace

// Finds the client's file-system app type, then picks the matching application row with the
// default bit set; appId is written only on success.
bool JMAppMgr::getAppIDForRevivo(int clientId, long long jobId, int& appId)
{
    const unsigned long client = static_cast<unsigned long>(static_cast<long>(clientId));
    KMAppType appType = static_cast<KMAppType>(0);
    std::string text;
    ApplicationTypeFS fileSystem(client, 0);
    const int found = fileSystem.getFSAppTypeNumber(client, appType, text, nullptr);
    if (found != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to get FS apptype for client [%d]. ErrorCode [%d]. ErrorString [%s].",
                         clientId, found, text.c_str());
        return false;
    }
    APP_Application app(nullptr);
    app.setWhere("clientId = %d AND appTypeId = %d AND subclientStatus & %d = %d", clientId, static_cast<int>(appType),
                 kDefaultSubclientBit, kDefaultSubclientBit);
    // When several rows match, top 1 ordered by ascending id picks the lowest id.
    app.setTop(1);
    app.setOrderBy("id ASC");
    const int rc = getOneRow(&app, false, -1, 0);
    if (rc == 0) {
        appId = app.getDataPtr()->id;
        return true;
    }
    m_event.DebugJob(kAppMgrTag, jobId,
                     "Error : Failed to get default subclient for client [%d] and apptype [%lu]. ErrorCode [%d], "
                     "ErrorString [%s].",
                     clientId, static_cast<unsigned long>(static_cast<int>(appType)), rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
