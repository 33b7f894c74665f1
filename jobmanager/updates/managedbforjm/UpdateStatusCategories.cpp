// The software-update status codes of each category, filled per facade object.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/Tbl/PatchClientStatus.h"
#include "jobmanager/JMLogTags.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Appends the codes in the given order without clearing the list, so a second call of
// PopulateJMStatusList adds every code again.
void append(std::vector<JobManager::KMFerlinUpdateStatus>& list, std::initializer_list<int> codes)
{
    for (int code : codes)
        list.push_back(static_cast<JobManager::KMFerlinUpdateStatus>(code));
}

} // namespace

// Fills the eight category lists that categoryOfStatus searches; until it runs, every list is
// empty and categoryOfStatus returns 0 for any status.
void KMManageDBForJM::PopulateJMStatusList()
{
    append(m_statusCategory1,
           {8,    28,   42,   49,   1001, 1005, 1007, 1033, 1034, 2001, 2008, 2020, 2021, 2039, 2040, 2044, 2069, 2101,
            2110, 2111, 2112, 2113, 3003, 3007, 3008, 3013, 3019, 3022, 3023, 4002, 4006, 4009, 4021, 6002, 7005, 8003});
    append(m_statusCategory2,
           {1,    3,    4,    5,    15,   16,   17,   18,   19,   26,   34,   37,   43,   54,   64,
            1021, 1022, 1023, 2022, 2023, 2024, 2025, 2026, 2029, 2030, 2033, 2037, 2038, 2047, 2048,
            2052, 2056, 2078, 2083, 2098, 2100, 2102, 2104, 3009, 3016, 4022, 5010, 5012});
    append(m_statusCategory3,
           {9,    10,   11,   13,   20,   21,   24,   25,   27,   30,   31,   32,   33,   38,   40,   41,   44,   48,
            50,   51,   52,   53,   55,   56,   57,   58,   59,   60,   61,   62,   63,   65,   66,   67,   1002, 1004,
            1008, 1009, 1011, 1012, 1013, 1016, 1017, 1018, 1019, 1020, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
            1032, 1035, 1036, 1037, 2002, 2005, 2007, 2011, 2012, 2016, 2017, 2018, 2027, 2028, 2031, 2034, 2035, 2041,
            2042, 2043, 2045, 2046, 2053, 2054, 2055, 2057, 2058, 2059, 2060, 2061, 2062, 2064, 2065, 2066, 2067, 2068,
            2070, 2071, 2073, 2074, 2075, 2076, 2079, 2080, 2082, 2084, 2085, 2086, 2087, 2089, 2090, 2091, 2092, 2093,
            2096, 2097, 2099, 2103, 2105, 2106, 2107, 2108, 2109, 2114, 2115, 3002, 3006, 3014, 3015, 3018, 3021, 3024,
            4001, 4005, 4008, 4010, 4012, 4015, 4016, 4017, 4019, 4023, 4024, 5002, 5013, 6004, 6005, 6006, 6007, 6008,
            6009, 6010, 6013, 6016, 6017, 6018, 6021, 7002, 7004, 7006, 7007, 8002});
    append(m_statusCategory4,
           {2, 14, 22, 23, 35, 1003, 2009, 2049, 3004, 4004, 4020, 5004, 5006, 5007, 5008, 5009, 7003, 8005});
    // Code 1 is also a category-2 code; the search order makes it one.
    append(m_statusCategory5, {1,    6,    7,    39,   2003, 2004, 2013, 2014, 2015, 2063, 2077, 2081, 3001,
                               3017, 3020, 4003, 4011, 4013, 4014, 6001, 6003, 6012, 6019, 8001, 8006});
    append(m_statusCategory6, {36, 1010, 2006, 2072, 3005, 4018, 5003, 5005, 5011, 7001});
    append(m_statusCategory7, {2036, 5001, 8004, 8007});
    append(m_statusCategory8, {45, 46, 47, 1006, 2010, 2088, 3010, 3011, 3012});

    // Code 29 follows the event manager's setting: category 8 when it goes on
    // after a failed database update, else category 3.
    KMPlatformInfo info;
    // The event-manager setting is read under the current focus.
    info.setFocus(KMPI_Focus::getFocus());
    long goesOn = 0;
    // A getNumber return of 0 sets the value back to 0, which puts code 29 in category 3.
    if (info.getNumber("EventManager", "ContinueAfterDBupdateFail", &goesOn) == 0)
        goesOn = 0;
    append(goesOn != 0 ? m_statusCategory8 : m_statusCategory3, {29});
}

// Returns the number of the first list, in the order below, that holds the status, or 0 when none
// does; each list is searched linearly.
int KMManageDBForJM::categoryOfStatus(JobManager::KMFerlinUpdateStatus status) const
{
    // Code 1 stands in two lists: this order makes it a category-2 code.
    const std::pair<int, const std::vector<JobManager::KMFerlinUpdateStatus>*> order[] = {
        {1, &m_statusCategory1}, {2, &m_statusCategory2}, {7, &m_statusCategory7}, {6, &m_statusCategory6},
        {3, &m_statusCategory3}, {5, &m_statusCategory5}, {4, &m_statusCategory4}, {8, &m_statusCategory8},
    };
    // Example: status 1 is met in category 2's list before category 5's, so 2 is returned; status
    // 29 returns 8 or 3 depending on which list the setting chose.
    for (const auto& entry : order)
        if (std::find(entry.second->begin(), entry.second->end(), status) != entry.second->end())
            return entry.first;
    return 0;
}

// Takes the category from the PatchClientStatus row of the status, not from the in-memory lists;
// on a missing row or an error category is left unchanged and false is returned.
bool KMManageDBForJM::getFcategoryForFStatus(long long jobId, int status, int& category)
{
    PatchClientStatus t(nullptr);
    // Read-uncommitted isolation lets the lookup read without waiting on locks held by other
    // transactions.
    t.setIsolationType(kReadUncommitted);
    t.setWhere("JobStatus = %d", status);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Error : Failed to get category for status [%d]. Error [%d-%s].", status, rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    category = t.getDataPtr()->Category;
    return true;
}
