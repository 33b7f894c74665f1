/*
 * Implements the NAS, media agent and NDMP host calls declared in the header without reaching any
 * outside system. Each call is described as a NasCall, holding the service name, an id and a text,
 * plus the serialized request for the message call. That call goes to one shared Recorder together
 * with a lambda that computes the answer from the current NasScript. setScript, reset and
 * recordedCalls in kmnas reach that same Recorder. Output arguments are written only inside those
 * lambdas, from the script's maps and flags.
 */
#include "platform/nas/NasServices.h"

#include "platform/db/DBResult.h"
#include "platform/recording/Recorder.h"

namespace {

using NasRecorder = kmrecord::Recorder<kmnas::NasScript, kmnas::NasCall>;

NasRecorder& nasRecorder()
{
    // Function-local static initialisation is thread-safe, so the first concurrent callers still
    // share one Recorder.
    static NasRecorder* r = new NasRecorder;  // lives to the end of the process
    return *r;
}

// request is empty for every service but SendAndReceiveNASClientConfigMessage, which passes the
// serialized request.
kmnas::NasCall nasCall(const char* service, unsigned long id, const std::string& text,
                       const std::string& request = std::string())
{
    return kmnas::NasCall{service, id, text, request};
}

}  // namespace

namespace kmnas {

void setScript(const NasScript& script) { nasRecorder().setScript(script); }
void reset() { nasRecorder().reset(); }
std::vector<NasCall> recordedCalls() { return nasRecorder().calls(); }

}  // namespace kmnas

int NasUtil::isNASBackupRestartable(unsigned long clientId, const char* context)
{
    // A null context is recorded as empty text.
    return nasRecorder().record(nasCall("isNASBackupRestartable", clientId, context ? context : ""),
                                [](const kmnas::NasScript& s) { return s.restartable; });
}

int NasUtil::killSnapVaultTransfer(unsigned long clientId, std::string& context)
{
    return nasRecorder().record(nasCall("killSnapVaultTransfer", clientId, context),
                                [](const kmnas::NasScript& s) { return s.killResult; });
}

bool GetMAAssociatedWithFileServer(std::string& fileServer, unsigned long& mediaAgentId, bool)
{
    // This call has no numeric id, so 0 is recorded and the file server name goes in the text.
    // mediaAgentId is untouched when the name is not in the script.
    return nasRecorder().record(nasCall("GetMAAssociatedWithFileServer", 0, fileServer),
                                [&](const kmnas::NasScript& s) {
                                    const auto found = s.fileServerMediaAgents.find(fileServer);
                                    if (found == s.fileServerMediaAgents.end())
                                        return false;
                                    mediaAgentId = found->second;
                                    return true;
                                });
}

bool getOvuDataAccessNodes(const std::string& clientName, unsigned long kind, std::vector<unsigned long>& nodes, bool)
{
    // kind is recorded in the id slot. Nodes are appended to what the caller already had, not
    // replaced.
    return nasRecorder().record(nasCall("getOvuDataAccessNodes", kind, clientName), [&](const kmnas::NasScript& s) {
        const auto found = s.dataAccessNodes.find(clientName);
        if (found == s.dataAccessNodes.end())
            return false;
        nodes.insert(nodes.end(), found->second.begin(), found->second.end());
        return true;
    });
}

int NAS::RegisterSubsystem() { return 0; }

bool SendAndReceiveNASClientConfigMessage(unsigned long mediaAgentId, std::string& errorText, unsigned long replyType,
                                          const WXMessageBase& request, std::unique_ptr<WXMessageBase>& reply,
                                          DBtran*)
{
    // Cleared first, so every false path and a script without replies leave reply empty.
    reply.reset();
    return nasRecorder().record(
        nasCall("SendAndReceiveNASClientConfigMessage", mediaAgentId, std::to_string(replyType), request.serialize()),
        [&](const kmnas::NasScript& s) {
            // Media agent 0 fails whatever the script says; only other ids consult sendSucceeds
            // and replies.
            if (mediaAgentId == 0) {
                errorText = "no media agent to send to";
                return false;
            }
            if (!s.sendSucceeds) {
                errorText = s.sendError;
                return false;
            }
            if (s.replies) {
                auto answer = std::make_unique<NAS::NccMA_SnapJobOperationsResp>();
                // Member 5 is set through setint64 and so is stored as Int64; with the default
                // script it holds 1.
                answer->setint64(5, 0, s.replyCleaned);
                reply = std::move(answer);
            }
            return true;
        });
}

int MMNDMPHostInfoDB::getInfoByClientId(int clientId, MMNDMPHostInfo_t& info, DBtran*)
{
    // When the client id is not in the script, the result is DB_NO_DATA and info is left as it
    // was.
    return nasRecorder().record(nasCall("getInfoByClientId", static_cast<unsigned long>(clientId), std::string()),
                                [&](const kmnas::NasScript& s) {
                                    const auto found = s.ndmpHosts.find(clientId);
                                    if (found == s.ndmpHosts.end())
                                        return static_cast<int>(DB_NO_DATA);
                                    info = found->second;
                                    return 0;
                                });
}
