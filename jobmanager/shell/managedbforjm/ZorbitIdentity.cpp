// Which zorbit the library runs in, and the number of a zorbit.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/APP_Zorbit.h"
#include "platform/db/DBtable.h"

#include <string>

// Process-wide caches. An id of 0 means the zorbit id has not been read yet. A number that is not
// positive means the number of zorbit 2 is not cached.
std::atomic<long long> KMManageDBForJM::defaultZorbitId{0};
std::atomic<long long> KMManageDBForJM::defaultZorbitNumber{-1};

long long KMManageDBForJM::getDefaultZorbitID()
{
    long long id = defaultZorbitId.load();
    if (id == 0) {
        // JMAppMgr reads the configuration once, so racing callers store one value.
        id = JMAppMgr::getDefaultZorbitID();
        defaultZorbitId.store(id);
    }
    return id;
}

// Returns 1 and sets number, or returns 0 with number untouched when the read fails. zorbitId 0
// means the default zorbit. Only zorbit 2 is served from the cache and stored into it. So passing
// 0 reads the database each time, and stores the number only when the default turns out to be 2.
int KMManageDBForJM::getZorbitNumber(long long jobId, long& number, unsigned long zorbitId)
{
    if (zorbitId == 2) {
        const long long cached = defaultZorbitNumber.load();
        if (cached > 0) {
            number = static_cast<long>(cached);
            return 1;
        }
    }
    APP_Zorbit zorbit(nullptr);
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(static_cast<long long>(JMAppMgr::getDefaultZorbitID()));
    zorbit.setWhere("id = %ld", static_cast<long>(zorbitId));
    const int rc = getOneRow(&zorbit, false, -1, 0);
    if (rc != 0) {
        const std::string text = "Failed to get zorbit number id for job error=" + DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "%s", text.c_str());
        return 0;
    }
    number = zorbit.getDataPtr()->number;
    if (zorbitId == 2)
        defaultZorbitNumber.store(number);
    return 1;
}
