// Body of IdxGetIndexingVersion (@request), number 0x3084446C: answers
// Indexing::GetIndexingVersionReq (1 application id, 3 agent type, 5 job id)
// with Indexing::GetIndexingVersionResp. The version is the subclient's own
// current "Indexing Version" setting (APP_SubClientProp) when it has one,
// else the global setting "Indexing Version" (KMGlobalParam), else 1; field 8
// is 1 when the subclient's own setting gave it; field 10 is the subclient's
// backup set, whose index database the version applies to. An unknown
// subclient answers error 1 (field 3) with its text (field 4); an unreadable
// request answers 1004 (DB_BAD_INPUT); a database failure fails the call.
// KMManageDBForJM::shouldUseIndexingV2 relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

#include <cstdlib>

namespace {

using kmnative::integer;
using kmnative::text;

constexpr long long kRequestNumber = 0x3084446C;

int answer(kmdb::NativeCall& call, const Indexing::GetIndexingVersionResp& response)
{
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

int getIndexingVersion(kmdb::NativeCall& call)
{
    Indexing::GetIndexingVersionResp response;
    Indexing::GetIndexingVersionReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK) {
        response.setint64(3, 3, DB_BAD_INPUT);
        response.setstring(4, 4, "the request is not an indexing version request");
        return answer(call, response);
    }
    const long long appId = request.getint64(1);

    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT backupSet FROM APP_Application WITH (NOLOCK) WHERE id = @appId",
                        {{"@appId", integer(appId)}}, &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty() || rows[0].empty()) {
        response.setint64(3, 3, 1);
        response.setstring(4, 4, "no subclient " + std::to_string(appId));
        return answer(call, response);
    }
    const long long backupSet = rows[0][0].i;

    long long version = 1;
    bool own = false;
    std::vector<kmdb::LiteralRow> values;
    rc = call.query("SELECT TOP 1 attrVal FROM APP_SubClientProp WITH (NOLOCK) WHERE componentNameId = @appId "
                    "AND attrName = 'Indexing Version' AND modified = 0 ORDER BY id DESC",
                    {{"@appId", integer(appId)}}, &values);
    if (rc != DB_OK)
        return rc;
    if (!values.empty() && !values[0].empty()) {
        version = std::strtoll(values[0][0].text.c_str(), nullptr, 10);
        own = true;
    } else {
        values.clear();
        rc = call.query("SELECT value FROM KMGlobalParam WHERE name = 'Indexing Version'", {}, &values);
        if (rc != DB_OK)
            return rc;
        if (!values.empty() && !values[0].empty())
            version = std::strtoll(values[0][0].text.c_str(), nullptr, 10);
    }
    response.setint64(3, 3, 0);
    response.setint64(1, 1, version);
    response.setint64(8, 8, own ? 1 : 0);
    response.setint64(10, 10, backupSet);
    return answer(call, response);
}

}  // namespace

bool kmdb_native_IdxGetIndexingVersion =
    kmdb::registerNativeProcedure("IdxGetIndexingVersion", "@request", getIndexingVersion, false, kRequestNumber);
