// Job tokens: a request from a process working for a job is accepted only
// while its token names the job's current phase and run attempt.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobInfo.h"
#include "platform/msg/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Job option numbers of the indexing restart record and of the identifier's secret text.
constexpr unsigned long kIndexingRestartOption = 22;
constexpr unsigned long kIdentifierOption = 84;
// Only this many characters of the identifier text enter the identifier, though its buffer holds
// 1024.
constexpr size_t kIdentifierTextChars = 99;
// A restart record is a whole message: room for more than an option's usual text.
constexpr size_t kRestartRecordBytes = 64 * 1024;

// The client's text is current when it is the job's text, or the job's text
// followed by further fields: a longer last field ("7:3:21") is another value.
bool matchesFields(const char* client, const std::string& job)
{
    // The short-circuit reads client[job.size()] only after the first job.size() characters match,
    // so the client text is at least that long there.
    return client != nullptr && std::strncmp(client, job.c_str(), job.size()) == 0 &&
           (client[job.size()] == '\0' || client[job.size()] == ':');
}

// Only the first N characters count, N being the length of the job's
// identifier: its secret is cut to 99 characters, the client may hold more.
bool startsWith(const char* client, const std::string& job)
{
    // Client text "7:3:2:0:abcdef" starts with "7:3:2:0:abc" and is accepted.
    return client != nullptr && std::strncmp(client, job.c_str(), job.size()) == 0;
}

// Secrets go to the log with all but their first few characters hidden.
constexpr size_t kShownChars = 3;
std::string maskedSecret(const std::string& text)
{
    // "abcdef" gives "abc***"; a text of three or fewer characters is all stars, "ab" giving "**".
    if (text.size() <= kShownChars)
        return std::string(text.size(), '*');
    return text.substr(0, kShownChars) + std::string(text.size() - kShownChars, '*');
}

// An identifier with its secret (the fifth field onwards) masked.
std::string maskedIdentifier(const std::string& text)
{
    // "7:3:2:0:secret" keeps "7:3:2:0:" and shows "sec***"; with fewer than four colons the whole
    // text is masked, "7:3:2" giving "7:3**".
    size_t position = 0;
    for (int field = 0; field < 4; ++field) {
        position = text.find(':', position);
        if (position == std::string::npos)
            return maskedSecret(text);
        ++position;
    }
    return text.substr(0, position) + maskedSecret(text.substr(position));
}

std::string formatText(const char* fmt, int clientValue, int jobValue)
{
    char text[256];
    // Longer results are cut to 255 characters by snprintf.
    std::snprintf(text, sizeof text, fmt, clientValue, jobValue);
    return text;
}

} // namespace

// The job's token from its live row; rc is the reader's code.
static int readJobToken(KMManageDBForJM& db, long long jobId, unsigned long zorbitId, const char* caller,
                        std::string* token)
{
    JMJobInfo_t row;
    const int rc = db.getOneRowFromJobInfoTable(jobId, zorbitId, &row, caller, false, true, nullptr);
    // A failed read returns its code and leaves token untouched.
    if (rc != 0)
        return rc;
    char text[64];
    // Job 7 in phase 3 on its second attempt gives "7:3:2".
    std::snprintf(text, sizeof text, "%lld:%d:%d", jobId, static_cast<int>(row.currentPhase),
                  static_cast<int>(row.runAttempts));
    *token = text;
    return 0;
}

bool KMManageDBForJM::getCurrentJobToken(long long jobId, std::string& token, unsigned long zorbitId)
{
    std::string built;
    if (readJobToken(*this, jobId, zorbitId, "KMManageDBForJM::getCurrentJobToken()", &built) != 0)
        return false;
    // token is assigned only on success.
    token = built;
    return true;
}

bool KMManageDBForJM::isTokenValid(long long jobId, const char* clientToken, std::string& jobToken,
                                   std::string* error, unsigned long zorbitId)
{
    std::string built;
    if (readJobToken(*this, jobId, zorbitId, "KMManageDBForJM::isTokenValid()", &built) != 0) {
        if (error != nullptr)
            *error = "Invalid Token. Job was not found to be in running state.";
        return false;
    }
    // Set before the comparison, so the caller gets the job's token even on a mismatch.
    jobToken = built;
    // A null token fails here and goes on to the mismatch explanation as an empty text.
    if (matchesFields(clientToken, jobToken))
        return true;
    const char* client = clientToken != nullptr ? clientToken : "";
    std::string text = "Invalid Token";
    std::string explained;
    // When no field differs because one token ends first, the plain Invalid Token text stays and
    // error is left alone.
    if (getTokenMismatchError(jobToken, client, explained)) {
        text = explained;
        if (error != nullptr)
            *error = explained;
    }
    // An empty client token is logged at level 2, a wrong one at level 0.
    m_event.DebugJob(*client == '\0' ? 2 : 0, kDbTag, jobId,
                     "DB Token [%s] doesn't match with the token [%s] provided by client. Error :[%s]",
                     jobToken.c_str(), client, text.c_str());
    return false;
}

bool KMManageDBForJM::isTokenValid(long long jobId, const char* clientToken, std::string* error,
                                   unsigned long zorbitId)
{
    std::string scratch;
    return isTokenValid(jobId, clientToken, scratch, error, zorbitId);
}

bool KMManageDBForJM::isIdentifierValid(long long jobId, const char* clientIdentifier, std::string jobToken,
                                        std::string* error, unsigned long /*zorbitId*/)
{
    // The options are read under the default zorbit id from JMAppMgr.
    const unsigned long local = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    long long unused = 0;
    char identifierText[1024] = "";
    // Without the identifier option the check fails at once, with error untouched and no log line.
    if (!getJobOptions(local, jobId, kIdentifierOption, &unused, identifierText, nullptr, sizeof identifierText))
        return false;

    std::string identifier = jobToken;
    std::vector<char> record(kRestartRecordBytes, '\0');
    unsigned long long indexInfo = 0;
    // A missing or empty restart record leaves the index info at 0.
    if (getJobOptions(local, jobId, kIndexingRestartOption, &unused, record.data(), nullptr, record.size()) &&
        record[0] != '\0') {
        Indexing::IndexingBackupRestartInformation restart;
        // A text that does not parse leaves the field unset: index info 0.
        if (restart.unserialize(record.data()) == WXMSG_OK && restart.isSet(2, 0x30000022, 0xCC0036))
            indexInfo = static_cast<unsigned long long>(restart.getint64(2, 0x30000022, 0xCC0036));
    }
    // With token "7:3:2", index info 0 and secret text abc, the identifier is "7:3:2:0:abc".
    identifier += ":" + std::to_string(indexInfo);
    const std::string secret(identifierText, strnlen(identifierText, kIdentifierTextChars));
    identifier += ":" + secret;

    // The client's identifier may run on past the job's; only its start is compared.
    if (startsWith(clientIdentifier, identifier))
        return true;
    if (error != nullptr)
        *error = "Invalid Identifier";
    m_event.DebugJob(2, kDbTag, jobId,
                     "DB Token identifier [%s] doesn't match with the token identifier [%s] provided by client",
                     maskedIdentifier(identifier).c_str(),
                     maskedIdentifier(clientIdentifier != nullptr ? clientIdentifier : "").c_str());
    return false;
}

bool KMManageDBForJM::getTokenMismatchError(std::string jobToken, std::string clientToken, std::string& error)
{
    size_t position = 0;
    int field = 0;
    std::string jobField, clientField;
    for (;;) {
        // Walks both tokens field by field from the left and stops at the first field whose texts
        // differ; field counts the fields that matched.
        const size_t jobColon = jobToken.find(':', position);
        const size_t clientColon = position <= clientToken.size() ? clientToken.find(':', position) : std::string::npos;
        jobField = position <= jobToken.size() ? jobToken.substr(position, jobColon - position) : "";
        clientField = position <= clientToken.size() ? clientToken.substr(position, clientColon - position) : "";
        if (jobField != clientField)
            break;
        // The tokens are equal up to where either runs out: no difference to explain, so false.
        if (jobColon == std::string::npos || clientColon == std::string::npos)
            return false;
        position = jobColon + 1;
        ++field;
    }
    // Job "7:3:2" against client "7:2:2" stops at field 1 with 2 below 3, giving the older-phase
    // message; a client value above the job's gives the incorrect-phase one.
    const int clientValue = std::atoi(clientField.c_str());
    const int jobValue = std::atoi(jobField.c_str());
    switch (field) {
    case 0: {
        // Job ids are 64-bit.
        char text[256];
        std::snprintf(text, sizeof text, "The Job IDs did not match. JobID in client token [%lld]. JobID of job [%lld].",
                      std::atoll(clientField.c_str()), std::atoll(jobField.c_str()));
        error = text;
        break;
    }
    case 1:
        error = formatText(clientValue < jobValue
                               ? "The job token is for an older phase than that of the job. PhaseNo in client token "
                                 "[%d]. Current PhaseNo of job [%d]."
                               : "The job token is for an incorrect phase than that of the job. PhaseNo in client "
                                 "token [%d]. Current PhaseNo of job [%d].",
                           clientValue, jobValue);
        break;
    case 2:
        error = formatText(clientValue < jobValue
                               ? "The job token is for an older attempt than that of the job. AttemptNo in client "
                                 "token [%d]. Current AttemptNo of job [%d]."
                               : "The job token is for an incorrect attempt than that of the job. AttemptNo in "
                                 "client token [%d]. Current AttemptNo of job [%d].",
                           clientValue, jobValue);
        break;
    case 3:
        error = formatText("The Indexing info did not match. Index Info in client token [%d]. Index info of job [%d].",
                           clientValue, jobValue);
        break;
    default:
        // A difference past the fourth field leaves error empty yet answers true.
        error.clear();
        break;
    }
    return true;
}
