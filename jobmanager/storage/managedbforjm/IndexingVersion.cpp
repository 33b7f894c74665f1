// The indexing version of an application's agent, asked of the indexing
// service by request number.
#include "jobmanager/KMManageDBForJM.h"

#include "objmodel/ApplicationId.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/msg/Messages.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kTag = "Database  ";
constexpr long long kGetIndexingVersionRequest = 0x3084446C;

// The agent types that can index with version 2.
constexpr int kVersion2AgentTypes[] = {1,  3,  5,  11, 13, 17,  18,  19,  20,  21,  22,  29,  33,
                                       34, 36, 37, 38, 42, 43,  53,  61,  62,  63,  64,  74,  78,
                                       80, 81, 103, 104, 106, 125, 128, 134, 135, 137, 139};

bool canUseVersion2(int agentType)
{
    return std::find(std::begin(kVersion2AgentTypes), std::end(kVersion2AgentTypes), agentType) !=
           std::end(kVersion2AgentTypes);
}

}  // namespace

int KMManageDBForJM::shouldUseIndexingV2(unsigned long zorbitId, int appId, short& isV2, bool& flag,
                                         unsigned long& number, long long jobId)
{
    isV2 = 0;
    ApplicationId app(zorbitId, static_cast<unsigned long long>(static_cast<unsigned int>(appId)));
    // The handle answers its agent type once loaded.
    KMAppType agentType = static_cast<KMAppType>(0);
    int rc = app.getApplicationId(nullptr);
    if (rc == 0)
        rc = app.getAppType(agentType, nullptr);
    if (rc != 0)
        return rc;
    if (!canUseVersion2(static_cast<int>(agentType)))
        return 0;

    Indexing::GetIndexingVersionReq request;
    request.setint64(1, 1, appId);
    request.setint64(2, 2, 0);
    request.setint64(3, 3, static_cast<int>(agentType));
    request.setint64(5, 5, jobId);
    std::string requestText;
    request.serialize(requestText, false);

    App_ExecuteSP executor;
    std::string replyText;
    Indexing::GetIndexingVersionResp reply;
    const int sent = executor.executeStoredProcedure(kGetIndexingVersionRequest, requestText, replyText, nullptr);
    std::string parseError;
    const int parsed = sent == 0 ? reply.unserialize(replyText, &parseError) : WXMSG_OK;
    if (sent != 0 || parsed != WXMSG_OK) {
        // Without an answer the version is unknown: not a success with version 1.
        m_event.DebugJob(kTag, jobId,
                         "Unable to obtain version of Indexing: request failed [%d], reply unreadable [%d] [%s]. "
                         "Parameter: zorbitId [%lu], appId [%d]",
                         sent, parsed, sent != 0 ? executor.getErrorString().c_str() : parseError.c_str(), zorbitId,
                         appId);
        return -1;
    }
    if (reply.getint64(3) != 0) {
        const std::string error = reply.getstring(4, 4);
        m_event.DebugJob(kTag, 0, "Unable to obtain version of Indexing with error [%s]. Parameter: zorbitId [%lu], appId [%d]",
                         error.c_str(), zorbitId, appId);
        return -1;
    }
    isV2 = reply.getint64(1) > 1 ? 1 : 0;
    flag = reply.getint64(8) != 0;
    number = static_cast<unsigned long>(static_cast<unsigned int>(reply.getint64(10)));
    return 0;
}

int KMManageDBForJM::shouldUseIndexingV2(unsigned long zorbitId, int appId, short& isV2, bool& flag,
                                         unsigned long& number)
{
    return shouldUseIndexingV2(zorbitId, appId, isV2, flag, number, 0);
}
