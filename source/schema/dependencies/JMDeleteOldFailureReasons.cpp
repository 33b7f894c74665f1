// Body of JMDeleteOldFailureReasons (@list): deletes the failure-reason
// messages of an id list ("12,13,") with their stored and staged parameters.
// JMFailureReasonUtils::deleteMessageStrings relies on it when a row's reason
// is replaced. Only whole numbers between commas name a message, so a list
// that is not one deletes nothing. Selects nothing.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/FailureReasonIdList.h"

namespace {

int deleteOldFailureReasons(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* list = call.input("@list");
    if (!list || list->kind != kmdb::SqlLiteral::Text)
        return DB_OK;
    for (long long id : kmdb::failureReasonIds(list->text)) {
        kmdb::SqlLiteral value;
        value.i = id;
        int rc = call.query("DELETE FROM JMFailureReasonMsgParam WHERE msgId = @id", {{"@id", value}});
        if (rc == DB_OK)
            rc = call.query("DELETE FROM JMFailureReasonMsgParamTmp WHERE msgId = @id", {{"@id", value}});
        if (rc == DB_OK)
            rc = call.query("DELETE FROM JMFailureReasonMsg WHERE id = @id", {{"@id", value}});
        if (rc != DB_OK)
            return rc;
    }
    return DB_OK;
}

} // namespace

bool kmdb_native_JMDeleteOldFailureReasons =
    kmdb::registerNativeProcedure("JMDeleteOldFailureReasons", "@list", deleteOldFailureReasons, true);
