// Body of JMGetJobDetails (@request): a live job's details as XML, answered
// to an XML request. KMManageDBForJM::GetJobInfo relies on it.
//
// Request: <JobManager_JobDetailsReq jobId="101" zorbitId="2"/>; jobId is
// required (its low 32 bits name the job), zorbitId may be left out or 0 for
// the local zorbit (2). The request is read as plain XML: a document type
// declaration is skipped and no entity other than XML's own character
// references is ever expanded, so nothing outside the text is read.
// Response, one text row (no prolog):
//   <JobManager_JobDetailsResp><jobDetail jobId=".." zorbitId=".." opType=".."
//   subOpType=".." state=".." displayState=".." currentPhase=".."
//   currentPhaseName=".." percentComplete=".." jobStartTime=".."
//   attemptStartTime=".." runAttempts=".." lastStateChangeTime="..">
//   the job's own details (xmlJobInfo) when they are XML </jobDetail>
//   </JobManager_JobDetailsResp>
// with no jobDetail when the job has no JMJobInfo row. A request that is not
// such XML is refused with DB_BAD_INPUT.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kmnative::integer;
using kmnative::text;

constexpr long long kDetailsLocalZorbit = 2;

// The attribute as a whole number; false when absent or not one.
bool numberAttribute(const pugi::xml_node& node, const char* name, long long& out)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return false;
    const char* s = a.value();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0')
        return false;
    out = v;
    return true;
}

int refuseDetails(const std::string& why)
{
    kmdb::setLastError(DB_BAD_INPUT, "JMGetJobDetails: " + why);
    return DB_BAD_INPUT;
}

long long low32(long long v) { return static_cast<int>(static_cast<unsigned int>(v)); }

int jobDetails(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* input = call.input("@request");
    if (input == nullptr || input->kind != kmdb::SqlLiteral::Text)
        return refuseDetails("no request");
    pugi::xml_document request;
    // The default flags leave document type declarations out of the tree
    // and expand no entity they declare.
    if (!request.load_string(input->text.c_str(), pugi::parse_default))
        return refuseDetails("the request is not XML");
    const pugi::xml_node root = request.document_element();
    if (std::string(root.name()) != "JobManager_JobDetailsReq")
        return refuseDetails("not a job-details request");
    long long jobId = 0;
    if (!numberAttribute(root, "jobId", jobId))
        return refuseDetails("the request names no job");
    long long zorbitId = 0;
    if (root.attribute("zorbitId") && !numberAttribute(root, "zorbitId", zorbitId))
        return refuseDetails("the zorbit is not a number");
    if (zorbitId == 0)
        zorbitId = kDetailsLocalZorbit;

    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query(
        "SELECT jobId, zorbitId, opType, subOpType, state, displayState, currentPhase, currentPhaseName, "
        "percentcomplete, jobStartTime, attemptStartTime, runAttempts, lastStateChangeTime, xmlJobInfo "
        "FROM JMJobInfo WITH (NOLOCK) WHERE jobId = @jobId AND zorbitId = @zorbitId",
        {{"@jobId", integer(low32(jobId))}, {"@zorbitId", integer(zorbitId)}}, &rows);
    if (rc != DB_OK)
        return rc;

    pugi::xml_document response;
    pugi::xml_node resp = response.append_child("JobManager_JobDetailsResp");
    if (!rows.empty()) {
        static const char* const names[] = {"jobId",        "zorbitId",         "opType",          "subOpType",
                                            "state",        "displayState",     "currentPhase",    "currentPhaseName",
                                            "percentComplete", "jobStartTime",  "attemptStartTime", "runAttempts",
                                            "lastStateChangeTime"};
        const kmdb::LiteralRow& row = rows.front();
        pugi::xml_node detail = resp.append_child("jobDetail");
        for (size_t i = 0; i < sizeof names / sizeof names[0] && i < row.size(); ++i) {
            const kmdb::SqlLiteral& v = row[i];
            if (v.kind == kmdb::SqlLiteral::Integer)
                detail.append_attribute(names[i]).set_value(v.i);
            else if (v.kind == kmdb::SqlLiteral::Text)
                detail.append_attribute(names[i]).set_value(v.text.c_str());
        }
        if (row.size() > 13 && row[13].kind == kmdb::SqlLiteral::Text) {
            pugi::xml_document own;
            if (own.load_string(row[13].text.c_str(), pugi::parse_default) && own.document_element())
                detail.append_copy(own.document_element());
        }
    }
    std::ostringstream out;
    response.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    call.rows.push_back({text(out.str())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMGetJobDetails = kmdb::registerNativeProcedure("JMGetJobDetails", "@request", jobDetails, false);
