// Body of MMPowerOnIfCloudVM (@clientId, @jobId, @requestType, @value1,
// @value2): asks for a client machine to be powered on when it is a cloud
// virtual machine. No cloud is reached: the request is recorded as the
// client's "Power Request Pending" property (1), for whatever powers
// machines on, and the answer comes from the configuration. One row,
// o_retCode: 346 the request was recorded (the client's "Cloud Virtual
// Machine" property is a non-zero number), 66503 the client is unknown, 0 a
// client that is no cloud virtual machine (nothing recorded). The three
// further inputs are accepted and not read. KMManageDBForJM::PowerOnIfCloudVM
// relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr long long kSubmitted = 346;
constexpr long long kPowerOnFailed = 66503;
constexpr long long kNotCloudVM = 0;

// A number whichever way it came: bound typed, or in a text list or column.
long long powerOnNumber(const kmdb::SqlLiteral& v)
{
    if (v.kind == kmdb::SqlLiteral::Text)
        return std::strtoll(v.text.c_str(), nullptr, 10);
    return v.kind == kmdb::SqlLiteral::Integer ? v.i : static_cast<long long>(v.d);
}

int answerPowerOn(kmdb::NativeCall& call, long long code)
{
    call.rows.push_back({kmnative::integer(code)});
    return DB_OK;
}

int powerOnIfCloudVM(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* input = call.input("@clientId");
    if (!input || input->kind == kmdb::SqlLiteral::Null)
        return DB_BAD_INPUT;
    const kmdb::SqlLiteral client = kmnative::integer(powerOnNumber(*input));

    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT id FROM APP_Client WITH (NOLOCK) WHERE id = @clientId", {{"@clientId", client}},
                        &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty())
        return answerPowerOn(call, kPowerOnFailed);

    rows.clear();
    rc = call.query("SELECT attrVal FROM APP_ClientProp WITH (NOLOCK) WHERE componentNameId = @clientId "
                    "AND attrName = 'Cloud Virtual Machine' AND modified = 0 ORDER BY id DESC",
                    {{"@clientId", client}}, &rows);
    if (rc != DB_OK)
        return rc;
    const bool cloud = !rows.empty() && !rows[0].empty() && powerOnNumber(rows[0][0]) != 0;
    if (!cloud)
        return answerPowerOn(call, kNotCloudVM);

    const kmdb::SqlLiteral now = kmnative::integer(static_cast<long long>(std::time(nullptr)));
    rc = call.query("UPDATE APP_ClientProp SET modified = @now WHERE componentNameId = @clientId "
                    "AND attrName = 'Power Request Pending' AND modified = 0",
                    {{"@clientId", client}, {"@now", now}});
    if (rc != DB_OK && rc != DB_NO_DATA)
        return rc;
    rc = call.query("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal, created, modified) "
                    "VALUES (@clientId, 'Power Request Pending', 1, '1', @now, 0)",
                    {{"@clientId", client}, {"@now", now}});
    if (rc != DB_OK)
        return rc;
    return answerPowerOn(call, kSubmitted);
}

}  // namespace

bool kmdb_native_MMPowerOnIfCloudVM = kmdb::registerNativeProcedure(
    "MMPowerOnIfCloudVM", "@clientId, @jobId, @requestType, @value1, @value2", powerOnIfCloudVM, true);
