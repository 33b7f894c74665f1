// Body of JMGetLocalizedMessage (@localeId, @list): one row per message of a
// failure-reason id list, in list order: r_MessageId (the message's id),
// r_LocalizedMessage (the catalogue text of its messageId in the locale, or
// in locale 0 when the locale has none, with %1, %2, ... filled from its
// stored parameters) and r_ErrorCode (the catalogue's code, often empty).
// A message that no longer exists gives a row with a negative id and the
// reason. JMFailureReasonUtils::GetFormattedMessageString relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/FailureReasonIdList.h"

#include <cctype>
#include <map>
#include <string>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace jm_get_localized_message {

constexpr size_t kTextBytes = 8000; // the result columns hold 8001 bytes

kmdb::SqlLiteral number(long long v)
{
    kmdb::SqlLiteral l;
    l.i = v;
    return l;
}

kmdb::SqlLiteral text(std::string s)
{
    if (s.size() > kTextBytes) {
        size_t cut = kTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s.resize(cut);
    }
    kmdb::SqlLiteral l;
    l.kind = kmdb::SqlLiteral::Text;
    l.text = std::move(s);
    return l;
}

std::string textOf(const kmdb::SqlLiteral& l)
{
    if (l.kind == kmdb::SqlLiteral::Text)
        return l.text;
    if (l.kind == kmdb::SqlLiteral::Integer)
        return std::to_string(l.i);
    return std::string();
}

// One left-to-right pass, so %10 is never read as %1 and a filled-in value
// is never scanned again.
std::string fill(const std::string& format, const std::map<long long, std::string>& values)
{
    std::string out;
    for (size_t i = 0; i < format.size();) {
        if (format[i] == '%' && i + 1 < format.size() && std::isdigit(static_cast<unsigned char>(format[i + 1]))) {
            size_t j = i + 1;
            long long n = 0;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && n < 100000)
                n = n * 10 + (format[j++] - '0');
            auto it = values.find(n);
            if (it != values.end()) {
                out += it->second;
                i = j;
                continue;
            }
        }
        out += format[i++];
    }
    return out;
}

int localizedMessages(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* locale = call.input("@localeId");
    const kmdb::SqlLiteral* list = call.input("@list");
    if (!list || list->kind != kmdb::SqlLiteral::Text)
        return DB_OK;
    const long long localeId = locale && locale->kind == kmdb::SqlLiteral::Integer ? locale->i : 0;
    for (long long id : kmdb::failureReasonIds(list->text)) {
        std::vector<kmdb::LiteralRow> rows;
        int rc = call.query("SELECT messageId FROM JMFailureReasonMsg WHERE id = @id", {{"@id", number(id)}}, &rows);
        if (rc != DB_OK)
            return rc;
        if (rows.empty()) {
            call.rows.push_back({number(id > 0 ? -id : -1),
                                 text("Failure reason message [" + std::to_string(id) + "] does not exist."),
                                 text("")});
            continue;
        }
        const long long messageId = rows[0].at(0).i;
        std::vector<kmdb::LiteralRow> catalogue;
        rc = call.query("SELECT TOP 1 messageText, errorCode FROM MessageCatalog WHERE messageId = @m AND localeId IN "
                        "(@locale, 0) ORDER BY CASE WHEN localeId = @locale THEN 0 ELSE 1 END",
                        {{"@m", number(messageId)}, {"@locale", number(localeId)}}, &catalogue);
        if (rc != DB_OK)
            return rc;
        std::string format = "Message " + std::to_string(messageId);
        std::string errorCode;
        if (!catalogue.empty()) {
            format = textOf(catalogue[0].at(0));
            errorCode = textOf(catalogue[0].at(1));
        }
        std::vector<kmdb::LiteralRow> params;
        rc = call.query("SELECT position, data FROM JMFailureReasonMsgParam WHERE msgId = @id ORDER BY position",
                        {{"@id", number(id)}}, &params);
        if (rc != DB_OK)
            return rc;
        std::map<long long, std::string> values;
        for (const kmdb::LiteralRow& p : params)
            values[p.at(0).i] = textOf(p.at(1));
        call.rows.push_back({number(id), text(fill(format, values)), text(errorCode)});
    }
    return DB_OK;
}

}  // namespace jm_get_localized_message
} // namespace

bool kmdb_native_JMGetLocalizedMessage = kmdb::registerNativeProcedure(
    "JMGetLocalizedMessage", "@localeId, @list", jm_get_localized_message::localizedMessages, false);
