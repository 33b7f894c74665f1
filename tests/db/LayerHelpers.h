#pragma once
// Rows the layer tests write and count.
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "TestFamilies.h"
#include "platform/db/WriterLock.h"
#include "platform/strings/KmString.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// A live job as the kept counts see it: its statistics and information
// rows, and a backup row when it is one; its state as SQL ("NULL" too).
struct CountedJob {
    int job, zorbit, opType;
    const char* state;
    bool backup;
};

// The statements that write a job's rows.
inline std::vector<std::string> countedJobRows(const CountedJob& j)
{
    const std::string key = std::to_string(j.job) + ", " + std::to_string(j.zorbit);
    std::vector<std::string> rows = {
        "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + key + ")",
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (" + key + ", " + std::to_string(j.opType) +
            ", " + j.state + ")"};
    if (j.backup)
        rows.push_back("INSERT INTO JMBkpJobInfo (jobId, zorbitId) VALUES (" + key + ")");
    return rows;
}

inline void fillItem(KMTestItem_t& r, int key, const char* name, const char* note)
{
    r.itemKey = key;
    kmstrcpy(r.name, name, sizeof r.name);
    delete[] r.note;
    r.note = nullptr;
    if (note) {
        r.note = new char[std::strlen(note) + 1];
        std::strcpy(r.note, note);
    }
    r.amount = (1LL << 40) + key;
    r.ratio = 0.25f * static_cast<float>(key);
    r.stamp.year = 2024;
    r.stamp.month = 2;
    r.stamp.day = 29;
    r.stamp.hour = 23;
    r.stamp.minute = 59;
    r.stamp.second = 58;
    r.stamp.fraction = 123000000;
    r.whenAt = 1700000000LL + key;
    kmstrcpy(r.wide, "héllo wörld", sizeof r.wide);
}

inline int insertItem(int key, const char* name, const char* note = "a note", DBtran* tran = nullptr)
{
    KMTestItem t(tran);
    fillItem(*t.getDataPtr(), key, name, note);
    return t.rowInsert(true);
}

inline int countItems(const char* condition = "1 = 1")
{
    JMGetRowCount c(nullptr);
    c.setIsolationType(4);
    c.setValues("KMTestItem", condition);
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

inline int insertJob(int jobId, int zorbitId = 2, DBtran* tran = nullptr)
{
    JMJobStats t(tran);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->status = 1;
    return t.rowInsert(true);
}

// Rows of JMJobStats whose jobId lies in [from, from + span).
inline int jobsFrom(int from, int span)
{
    JMGetRowCount c(nullptr);
    c.setValues("JMJobStats",
                ("jobId >= " + std::to_string(from) + " AND jobId < " + std::to_string(from + span)).c_str());
    const int rc = getOneRow(&c, false, -1, 0);
    return rc == 0 ? c.getDataPtr()->rowCount : -rc;
}

// The jobs of JMJobInfo a table object's condition reads, "1,2" in jobId
// order, or the read's failure.
inline std::string jobsPicked(const std::string& condition)
{
    JMJobInfo t(nullptr);
    t.setWhere("%s", condition.c_str());
    t.setOrderBy("jobId");
    std::string ids;
    const int rc =
        kmdb::forEachRow(t, [&](const auto& r) { ids += (ids.empty() ? "" : ",") + std::to_string(r.jobId); });
    return rc == DB_NO_DATA ? ids : "read failed: " + std::to_string(rc);
}

// The rows of a batch as "a|b|c" lines joined by ";", NULL texts as "NULL".
inline int runBatch(const std::string& batch, std::string& rows, DBtran* tran = nullptr, int maxRows = -1)
{
    rows.clear();
    KMTestBatch t(tran);
    t.setValues(batch.c_str());
    int state = 0, rc, n = 0;
    while ((maxRows < 0 || n < maxRows) && (rc = getNextRow(&t, &state, -1, 0)) == 0) {
        const KMTestBatch_t& r = *t.getDataPtr();
        rows += (rows.empty() ? "" : ";") + std::to_string(r.a) + "|" + (r.b ? r.b : "NULL") + "|" +
                std::to_string(r.c);
        ++n;
    }
    if (maxRows >= 0 && n == maxRows)
        rc = DB_NO_DATA;
    const int closed = t.closeCursor();
    return rc == DB_NO_DATA ? closed : rc;
}

// What a batch answers: the first column of its rows, "1,2", or its refusal
// with the layer's text.
inline std::string batchAnswer(const std::string& batch)
{
    std::string rows;
    const int rc = runBatch(batch, rows);
    if (rc != 0)
        return "refused " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    std::string ids;
    for (size_t at = 0; at < rows.size();) {
        const size_t end = std::min(rows.find(';', at), rows.size());
        ids += (ids.empty() ? "" : ",") + rows.substr(at, rows.find('|', at) - at);
        at = end + 1;
    }
    return ids;
}

// Waits until `count` threads wait in line for the writer lock (false after
// a minute: a thread that never queued).
inline bool lineReaches(size_t count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (kmdb::writerLock().inLine() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
