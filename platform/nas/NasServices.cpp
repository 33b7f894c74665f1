#include "platform/nas/NasServices.h"

#include "platform/db/DBResult.h"

#include <mutex>

namespace {

struct State {
    std::mutex lock;
    kmnas::NasScript script;
    std::vector<kmnas::NasCall> calls;
};

State& state()
{
    static State* s = new State;  // lives to the end of the process
    return *s;
}

void record(State& s, const char* service, unsigned long id, const std::string& text,
            const std::string& request = std::string())
{
    kmnas::NasCall call;
    call.service = service;
    call.id = id;
    call.text = text;
    call.request = request;
    s.calls.push_back(std::move(call));
}

}  // namespace

namespace kmnas {

void setScript(const NasScript& script)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = script;
}

void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = NasScript();
    s.calls.clear();
}

std::vector<NasCall> recordedCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

}  // namespace kmnas

int NasUtil::isNASBackupRestartable(unsigned long clientId, const char* context)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "isNASBackupRestartable", clientId, context ? context : "");
    return s.script.restartable;
}

int NasUtil::killSnapVaultTransfer(unsigned long clientId, std::string& context)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "killSnapVaultTransfer", clientId, context);
    return s.script.killResult;
}

bool GetMAAssociatedWithFileServer(std::string& fileServer, unsigned long& mediaAgentId, bool)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "GetMAAssociatedWithFileServer", 0, fileServer);
    const auto found = s.script.fileServerMediaAgents.find(fileServer);
    if (found == s.script.fileServerMediaAgents.end())
        return false;
    mediaAgentId = found->second;
    return true;
}

bool getOvuDataAccessNodes(const std::string& clientName, unsigned long kind, std::vector<unsigned long>& nodes, bool)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "getOvuDataAccessNodes", kind, clientName);
    const auto found = s.script.dataAccessNodes.find(clientName);
    if (found == s.script.dataAccessNodes.end())
        return false;
    nodes.insert(nodes.end(), found->second.begin(), found->second.end());
    return true;
}

int NAS::RegisterSubsystem() { return 0; }

bool SendAndReceiveNASClientConfigMessage(unsigned long mediaAgentId, std::string& errorText, unsigned long replyType,
                                          const WXMessageBase& request, std::unique_ptr<WXMessageBase>& reply,
                                          DBtran*)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "SendAndReceiveNASClientConfigMessage", mediaAgentId, std::to_string(replyType), request.serialize());
    reply.reset();
    if (mediaAgentId == 0) {
        errorText = "no media agent to send to";
        return false;
    }
    if (!s.script.sendSucceeds) {
        errorText = s.script.sendError;
        return false;
    }
    if (s.script.replies) {
        auto answer = std::make_unique<NAS::NccMA_SnapJobOperationsResp>();
        answer->setint64(5, 0, s.script.replyCleaned);
        reply = std::move(answer);
    }
    return true;
}

int MMNDMPHostInfoDB::getInfoByClientId(int clientId, MMNDMPHostInfo_t& info, DBtran*)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "getInfoByClientId", static_cast<unsigned long>(clientId), std::string());
    const auto found = s.script.ndmpHosts.find(clientId);
    if (found == s.script.ndmpHosts.end())
        return DB_NO_DATA;
    info = found->second;
    return 0;
}
