/*
 * Finds the link row of a child job in the job-link table, filtered by zorbit and optionally by
 * child application, and copies it into a VSAJobLinkInfo.
 */
#include "objmodel/VSAJobLink.h"

#include "Db/Tbl/JMVSAAppJobLink.h"
#include "objmodel/ConfigRead.h"

int App_JMVSAAppJobLink::getParentJobInfoForGivenChildJob(long long childJobId, int childAppId,
                                                          VSAJobLinkInfo& info, int zorbitId, void* tran)
{
    m_error.clear();
    JMVSAAppJobLink link(kmobj::asTran(tran));
    // Job ids are held as their low 32 bits in the job tables.
    link.setWhere("childJobId = %d AND zorbitId = %d", static_cast<int>(childJobId), zorbitId);
    if (childAppId != 0)
        link.setCatWhere(" AND ", "childAppId = %d", childAppId);
    // A fixed order, lowest parent job id first, decides which row readOneRow gets when several
    // match.
    link.setOrderBy("parentJobId");
    const int rc = kmobj::readOneRow(link);
    // No row is not an error: info goes back to its defaults, so parentJobId is 0 and zorbitId is
    // 2.
    if (rc == DB_NO_DATA) {
        info = VSAJobLinkInfo();
        return 0;
    }
    if (rc != 0) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    const JMVSAAppJobLink_t& row = *link.getDataPtr();
    info.parentJobId = row.parentJobId;
    info.childJobId = row.childJobId;
    info.zorbitId = row.zorbitId;
    info.parentAppId = row.parentAppId;
    info.childAppId = row.childAppId;
    info.flags = row.flags;
    return 0;
}
