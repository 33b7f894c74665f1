// The indexing version of an application: whether its agent type uses
// indexing version 2, asked of the indexing-version procedure by number.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMLogTags.h"
#include "objmodel/ApplicationId.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/msg/Messages.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr long long kGetIndexingVersionReq = 0x3084446C;
// The agent types that can use indexing version 2.
constexpr int kVersion2AgentTypes[] = {1,  3,  5,  11, 13, 17, 18,  19,  20,  21,  22,  29,  33,
                                       34, 36, 37, 38, 42, 43, 53,  61,  62,  63,  64,  74,  78,
                                       80, 81, 103, 104, 106, 125, 128, 134, 135, 137, 139};

bool mayUseVersion2(int agentType)
{
    return std::find(std::begin(kVersion2AgentTypes), std::end(kVersion2AgentTypes), agentType) !=
           std::end(kVersion2AgentTypes);
}

}  // namespace

int KMManageDBForJM::shouldUseIndexingV2(unsigned long zorbitId, int appId, short& version2, bool& flag,
                                         unsigned long& number, long long jobId)
{
    version2 = 0;
    ApplicationId app(zorbitId, static_cast<unsigned long long>(static_cast<unsigned int>(appId)));
    KMAppType agentType = static_cast<KMAppType>(0);
    int rc = app.getApplicationId(nullptr);
    if (rc == 0)
        rc = app.getAppType(agentType, nullptr);
    if (rc != 0)
        return rc;
    if (!mayUseVersion2(static_cast<int>(agentType)))
        return 0;

    Indexing::GetIndexingVersionReq request;
    request.setint64(1, 1, appId);
    request.setint64(2, 2, 0);
    request.setint64(3, 3, static_cast<int>(agentType));
    request.setint64(5, 5, jobId);
    std::string requestText;
    request.serialize(requestText, false);

    // A request that did not run, or a reply that cannot be read, is as much
    // a failure as a reply that reports one: none of them gives a version.
    App_ExecuteSP procedure;
    std::string replyText;
    Indexing::GetIndexingVersionResp reply;
    std::string error;
    if (procedure.executeStoredProcedure(kGetIndexingVersionReq, requestText, replyText, nullptr) != 0)
        error = procedure.getErrorString();
    else if (reply.unserialize(replyText, &error) != WXMSG_OK)
        error = "unreadable reply: " + error;
    else if (reply.getint64(3) != 0)
        error = reply.getstring(4, 4);
    else {
        version2 = reply.getint64(1) > 1 ? 1 : 0;
        flag = reply.getint64(8) != 0;
        number = static_cast<unsigned long>(static_cast<unsigned int>(reply.getint64(10)));
        return 0;
    }
    m_event.DebugJob(kDbTag, 0,
                     "Unable to obtain version of Indexing with error [%s]. Parameter: zorbitId [%lu], appId [%d]",
                     error.c_str(), zorbitId, appId);
    return -1;
}

int KMManageDBForJM::shouldUseIndexingV2(unsigned long zorbitId, int appId, short& version2, bool& flag,
                                         unsigned long& number)
{
    return shouldUseIndexingV2(zorbitId, appId, version2, flag, number, 0);
}
