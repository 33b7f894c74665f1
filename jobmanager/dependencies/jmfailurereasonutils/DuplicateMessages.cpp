// Copying failure-reason messages, so that a list shown by a second row has
// messages of its own.
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include "Db/Cursor/JMDuplicateMessageId.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/FailureReasonState.h"
#include "platform/db/DBtable.h"

#include <cstdlib>
#include <string>

using jmfailurereasonutils::eventHandler;

int JMFailureReasonUtils::duplicateMessageId(long long jobId, int id, DBtran* tran)
{
    // The copy runs on the caller's transaction.
    JMDuplicateMessageId copy(tran);
    copy.setValues(id);
    const int rc = getOneRow(&copy, false, -1, 0);
    // A nonzero rc, including no such message, yields 0, which duplicateMessageIds treats as "not
    // copied".
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::duplicateMessageId(), Failed to duplicate message string, error "
                              "[%d], [%s].",
                              rc, DBtable::getErrorStr(rc).c_str());
        return 0;
    }
    return copy.getDataPtr()->messageId;
}

bool JMFailureReasonUtils::duplicateMessageIds(long long jobId, const char* list, std::string& copies)
{
    if (list == nullptr || list[0] == '\0')
        return false;
    // One transaction covers every copy in the list.
    DBtran tran(false);
    const int rc = tran.startTran();
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, jobId, "Failed to start a database transaction. Error [%s]",
                              DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const std::string text(list);
    size_t start = 0;
    // For "12,13," the pieces are "12" and "13", then an empty piece. After that piece start
    // becomes size+1 and the loop ends.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        // Empty pieces from ",," or a trailing comma are skipped.
        if (piece.empty())
            continue;
        const int copyId = duplicateMessageId(jobId, std::atoi(piece.c_str()), &tran);
        // Only copies with a positive id are appended, each followed by a comma, so copies keeps
        // the "12,13," list form.
        if (copyId > 0)
            copies += std::to_string(copyId) + ",";
    }
    // The commit happens however many copies failed, and true is returned even when nothing was
    // appended.
    tran.commitTran(false);
    return true;
}
