// Whether running jobs of the local zorbit read or write through a media
// agent: one TOP 1 read of the live backup, restore or administrative rows.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "jobmanager/runningjobs/SuspendedJobs.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <string>

namespace {

constexpr int kAdminMediaAgentOpTypes[] = {11, 13, 74};

// The name goes between quotes: quotes doubled, wildcards left as patterns.
std::string quotedName(const char* name) { return kmdb::escapeSqlText(name ? name : ""); }

// The database's LIKE cannot use an index. For a name of plain ASCII with no
// pattern character, every value LIKE matches (the same letters in any case,
// maybe trailing blanks) lies in [name, name + "!") under the columns' NOCASE
// collation: a range an index serves, added beside the LIKE.
bool hasIndexRange(const char* name)
{
    if (!name || !*name)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p >= 0x80 || *p < 0x20 || *p == '%' || *p == '_' || *p == '[')
            return false;
    return true;
}

std::string indexRange(const char* column, const char* name)
{
    const std::string low = quotedName(name), high = quotedName((std::string(name) + "!").c_str());
    return std::string(column) + " >= '" + low + "' AND " + column + " < '" + high + "'";
}

void addIndexRange(DBtable& table, const char* column, const char* name)
{
    if (hasIndexRange(name))
        table.setCatWhere(" AND ", "%s", indexRange(column, name).c_str());
}

// Reads one row under TOP 1 at isolation 4; the read's code.
int readOne(DBtable& table)
{
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    table.setTop(1);
    table.setIsolationType(4);
    return getOneRow(&table, false, -1, 0);
}

}  // namespace

bool KMManageDBForJM::areBackupsRunningForMediaAgent(const char* mediaAgentName, bool ignoreSuspendedJobs)
{
    JMBkpJobInfo table(nullptr);
    table.setWhere("mediaAgentName LIKE '%s' AND zorbitId = %ld", quotedName(mediaAgentName).c_str(),
                   static_cast<long>(getDefaultZorbitID()));
    addIndexRange(table, "mediaAgentName", mediaAgentName);
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMBkpJobInfo").c_str());
    const int rc = readOne(table);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupsRunningForMediaAgent() Get one row failed for Media Agent [%s]. "
                      "Error [%d] = %s",
                      mediaAgentName ? mediaAgentName : "", rc, DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::areRestoresRunningForMediaAgent(const char* mediaAgentName, bool ignoreSuspendedJobs)
{
    JMRstJobInfo table(nullptr);
    table.setWhere("mediaAgent LIKE '%s' AND zorbitId = %ld", quotedName(mediaAgentName).c_str(),
                   static_cast<long>(getDefaultZorbitID()));
    addIndexRange(table, "mediaAgent", mediaAgentName);
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMRstJobInfo").c_str());
    const int rc = readOne(table);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areRestoresRunningForMediaAgent() Get one row failed for Media Agent [%s]. "
                      "Error [%d] = %s",
                      mediaAgentName ? mediaAgentName : "", rc, DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::areAdminTypeJobsRunningForMediaAgent(KMOpType opType, const char* mediaAgentName,
                                                           unsigned long storagePolicyId, bool ignoreSuspendedJobs)
{
    JMAdminJobInfoTable table(nullptr);
    const std::string name = quotedName(mediaAgentName);
    // Formatted once, whole: a long name is neither cut nor formatted again.
    table.setWhere(" (srcMediaAgent LIKE '%s' OR destMediaAgent LIKE '%s') AND zorbitId = %ld ", name.c_str(),
                   name.c_str(), static_cast<long>(getDefaultZorbitID()));
    if (storagePolicyId == 0)
        table.setCatWhere("", " AND opType = %d", static_cast<int>(opType));
    else
        table.setCatWhere("", " AND opType = %d AND archGrpID = %ld", static_cast<int>(opType),
                          static_cast<long>(storagePolicyId));
    if (hasIndexRange(mediaAgentName))
        table.setCatWhere(" AND ", "((%s) OR (%s))", indexRange("srcMediaAgent", mediaAgentName).c_str(),
                          indexRange("destMediaAgent", mediaAgentName).c_str());
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ", "%s", runningjobs::notSuspended("JMAdminJobInfoTable").c_str());
    const int rc = readOne(table);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areAdminTypeJobRunningForMediaAgent() Get one row failed for Media Agent "
                      "[%s]. Error [%d] = %s",
                      mediaAgentName ? mediaAgentName : "", rc, DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::areJobsRunningForMediaAgent(const char* mediaAgentName, unsigned long storagePolicyId,
                                                  bool ignoreSuspendedJobs)
{
    if (areBackupsRunningForMediaAgent(mediaAgentName, ignoreSuspendedJobs) ||
        areRestoresRunningForMediaAgent(mediaAgentName, ignoreSuspendedJobs))
        return true;
    for (int opType : kAdminMediaAgentOpTypes)
        if (areAdminTypeJobsRunningForMediaAgent(static_cast<KMOpType>(opType), mediaAgentName, storagePolicyId,
                                                 ignoreSuspendedJobs))
            return true;
    return false;
}
