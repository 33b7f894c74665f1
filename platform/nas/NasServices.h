#pragma once
// The NAS utilities, the media agent's NAS configuration messages and the
// media manager's NDMP host records, as the configuration facade calls them.
// None of them reaches a real filer or media agent here: each is a small
// service of ours that answers what the host (or a test) scripted with
// kmnas::setScript and records every call, for kmnas::recordedCalls.
#include "platform/msg/Messages.h"
#include "platform/records/MediaRecords.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DBtran;

namespace kmnas {

// One call to a service: which one, the client or media agent it was about,
// the text it was given and, for a message, the serialized request.
struct NasCall {
    std::string service;
    unsigned long id = 0;
    std::string text;
    std::string request;
};

struct NasScript {
    int restartable = 0;  // isNASBackupRestartable: -1 failure, 1 restartable, else not
    int killResult = 0;   // killSnapVaultTransfer
    // GetMAAssociatedWithFileServer: the media agent of a file server, by name.
    std::map<std::string, unsigned long> fileServerMediaAgents;
    // getOvuDataAccessNodes: the data access nodes of a client, by name.
    std::map<std::string, std::vector<unsigned long>> dataAccessNodes;
    // SendAndReceiveNASClientConfigMessage, to a media agent other than 0
    // (no media agent is never reached).
    bool sendSucceeds = true;
    bool replies = true;
    long long replyCleaned = 1;  // field 5 of the clean-up reply
    std::string sendError = "media agent did not answer";
    // MMNDMPHostInfoDB: the NDMP host records, by client id.
    std::map<int, MMNDMPHostInfo_t> ndmpHosts;
};

// Replaces the answers (process-wide; safe from any thread).
void setScript(const NasScript& script);
// Back to the defaults above, and no calls recorded.
void reset();
std::vector<NasCall> recordedCalls();

}  // namespace kmnas

class NasUtil {
public:
    int isNASBackupRestartable(unsigned long clientId, const char* context);
    int killSnapVaultTransfer(unsigned long clientId, std::string& context);
};

// True with the media agent associated with the file server, when there is one.
bool GetMAAssociatedWithFileServer(std::string& fileServer, unsigned long& mediaAgentId, bool);
// True with the nodes of that kind appended, when the client has any.
bool getOvuDataAccessNodes(const std::string& clientName, unsigned long kind, std::vector<unsigned long>& nodes,
                           bool);

namespace NAS {
// The NAS message classes are known; 0.
int RegisterSubsystem();
}  // namespace NAS

// The reply type tag of NAS::NccMA_SnapJobOperationsResp.
constexpr unsigned long kNccMASnapJobOperationsRespType = 901;

// Sends the request to the media agent and waits for its reply. True with the
// reply in reply; false with the reason in errorText.
bool SendAndReceiveNASClientConfigMessage(unsigned long mediaAgentId, std::string& errorText, unsigned long replyType,
                                          const WXMessageBase& request, std::unique_ptr<WXMessageBase>& reply,
                                          DBtran* tran);

// The media manager's log context.
class MMDebug {};

class MMNDMPHostInfoDB {
public:
    explicit MMNDMPHostInfoDB(MMDebug& debug) : m_debug(debug) {}
    // 0 with the client's NDMP host record; 100, info untouched, when it has none.
    int getInfoByClientId(int clientId, MMNDMPHostInfo_t& info, DBtran* tran);

private:
    MMDebug& m_debug;
};
