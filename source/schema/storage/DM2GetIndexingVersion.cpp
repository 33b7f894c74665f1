// Body of DM2GetIndexingVersion (@request), number 0x3084446C: answers
// Indexing::GetIndexingVersionReq (1/1 application id, 3/3 agent type, 5/5
// job id) with Indexing::GetIndexingVersionResp: 1 the indexing version,
// 8 a flag, 10 a number, 3 an error code (0 none) with its text in 4/4.
// The three values are the application's settings "Indexing Version",
// "Indexing Version Flag" and "Indexing Version Number": the subclient's own
// (APP_SubClientProp) first, else those of its client's agent of the
// request's agent type (APP_OVUProp), else 1, 0 and 0. An application
// without a row answers error 100, a request that cannot be read or a value
// that is no whole number 1004 (DB_BAD_INPUT); a database failure fails the
// call. KMManageDBForJM::shouldUseIndexingV2 relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace dm2_get_indexing_version {

using kmnative::integer;
using kmnative::text;

constexpr long long kRequestNumber = 0x3084446C;
// Reply fields.
constexpr int kVersion = 1, kErrorCode = 3, kErrorText = 4, kFlag = 8, kNumber = 10;

int answer(kmdb::NativeCall& call, const Indexing::GetIndexingVersionResp& reply)
{
    call.rows.push_back({text(reply.serialize())});
    return DB_OK;
}

int refuse(kmdb::NativeCall& call, int code, const std::string& why)
{
    Indexing::GetIndexingVersionResp reply;
    reply.setint64(kErrorCode, 0, code);
    reply.setstring(kErrorText, kErrorText, why);
    return answer(call, reply);
}

// The newest current value of a setting of the subclient, else of the
// client's agent; found false when neither has one.
int setting(kmdb::NativeCall& call, long long appId, long long clientId, long long agentType, const char* name,
            std::string& value, bool& found)
{
    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT TOP 1 attrVal FROM APP_SubClientProp WITH (NOLOCK) "
                        "WHERE componentNameId = @appId AND attrName = @name AND modified = 0 ORDER BY id DESC",
                        {{"@appId", integer(appId)}, {"@name", text(name)}}, &rows);
    if (rc == DB_OK && rows.empty())
        rc = call.query("SELECT TOP 1 p.attrVal FROM APP_OVUProp p WITH (NOLOCK) "
                        "JOIN APP_OVUName n WITH (NOLOCK) ON n.id = p.componentNameId "
                        "WHERE n.clientId = @clientId AND n.appTypeId = @agentType AND p.attrName = @name "
                        "AND p.modified = 0 ORDER BY p.id DESC",
                        {{"@clientId", integer(clientId)}, {"@agentType", integer(agentType)}, {"@name", text(name)}},
                        &rows);
    found = rc == DB_OK && !rows.empty() && !rows[0].empty();
    if (found)
        value = rows[0][0].kind == kmdb::SqlLiteral::Text ? rows[0][0].text : std::to_string(rows[0][0].i);
    return rc;
}

bool wholeNumber(const std::string& text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

int getIndexingVersion(kmdb::NativeCall& call)
{
    Indexing::GetIndexingVersionReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return refuse(call, DB_BAD_INPUT, "The indexing version request cannot be read.");
    const long long appId = request.getint64(1);
    const long long agentType = request.getint64(3);

    std::vector<kmdb::LiteralRow> apps;
    int rc = call.query("SELECT clientId FROM APP_Application WITH (NOLOCK) WHERE id = @appId",
                        {{"@appId", integer(appId)}}, &apps);
    if (rc != DB_OK)
        return rc;
    if (apps.empty() || apps[0].empty())
        return refuse(call, DB_NO_DATA, "Application [" + std::to_string(appId) + "] was not found.");
    const long long clientId = apps[0][0].i;

    struct Value {
        const char* name;
        long long value;
        int field;
    } values[] = {
        {"Indexing Version", 1, kVersion},
        {"Indexing Version Flag", 0, kFlag},
        {"Indexing Version Number", 0, kNumber},
    };
    Indexing::GetIndexingVersionResp reply;
    reply.setint64(kErrorCode, 0, 0);
    for (Value& v : values) {
        std::string stored;
        bool found = false;
        rc = setting(call, appId, clientId, agentType, v.name, stored, found);
        if (rc != DB_OK)
            return rc;
        if (found && !wholeNumber(stored, v.value))
            return refuse(call, DB_BAD_INPUT, std::string(v.name) + " [" + stored + "] is not a number.");
        reply.setint64(v.field, 0, v.value);
    }
    return answer(call, reply);
}

}  // namespace dm2_get_indexing_version
}  // namespace

bool kmdb_native_DM2GetIndexingVersion =
    kmdb::registerNativeProcedure("DM2GetIndexingVersion", "@request", dm2_get_indexing_version::getIndexingVersion,
                                  false, dm2_get_indexing_version::kRequestNumber);
