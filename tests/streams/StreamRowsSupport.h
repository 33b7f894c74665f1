#pragma once
// The stream-row tests: a fresh database per test in both binding modes
// (local zorbit 2), stream rows, reason messages and the job stamp.
#include "support/BusyWriter.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "Db/Tbl/JMFailureReasonMsg.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMJobStreamsTemp.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/Database.h"
#include "platform/event/EvEvent.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvLogCapture.h"
#include "platform/strings/KmString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace streamrows {

using testlog::allLines;
using testlog::findLine;

struct Stream {
    int job = 0;
    int zorbit = kLocalZorbit;
    int srcRc = 0;
    int destRc = 0;
    int srcCopy = 0;
    int srcStream = 0;
    int destCopy = 0;
    int destStream = 0;
    std::string reasons{};
    int status = 1;
};

inline int addStream(const Stream& s)
{
    JMJobStreams t(nullptr);
    JMJobStreams_t& r = *t.getDataPtr();
    r.jobId = s.job;
    r.zorbitId = s.zorbit;
    r.srcRcId = s.srcRc;
    r.destRcId = s.destRc;
    r.srcCopyId = s.srcCopy;
    r.streamNum = s.srcStream;
    r.destCopyId = s.destCopy;
    r.destStreamNum = s.destStream;
    r.status = s.status;
    r.srcReservationId = 700 + s.srcRc;
    r.destReservationId = 800 + s.destRc;
    kmstrcpy(r.failureReason, s.reasons.c_str(), sizeof r.failureReason);
    return t.rowInsert(true);
}

// The stream row of both controllers into t's row, or null.
inline JMJobStreams_t* readStream(JMJobStreams& t, int job, int srcRc, int destRc, int zorbit = kLocalZorbit)
{
    t.setWhere("jobId = %d AND zorbitId = %d AND srcRcId = %d AND destRcId = %d", job, zorbit, srcRc, destRc);
    return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr() : nullptr;
}

inline std::string reasonsOf(int job, int srcRc, int destRc, int zorbit = kLocalZorbit)
{
    JMJobStreams t(nullptr);
    const JMJobStreams_t* r = readStream(t, job, srcRc, destRc, zorbit);
    return r ? r->failureReason : "<no row>";
}

// Containers of these message ids (0 makes the store of that one fail).
inline std::list<EvMessageContainer> messages(const std::vector<int>& ids)
{
    std::list<EvMessageContainer> out;
    for (int id : ids) {
        out.emplace_back();
        out.back().SetMessageID(id, true);
        out.back() << "an argument";
    }
    return out;
}

inline std::list<EvMessageContainer> messageRun(int count, int firstId = 5000)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(firstId + i);
    return messages(ids);
}

inline std::vector<int> idsOf(const std::string& list)
{
    std::vector<int> ids;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        ids.push_back(std::atoi(list.substr(start, comma - start).c_str()));
    return ids;
}

inline int storedMessages() { return countRows("JMFailureReasonMsg"); }
inline bool messageStored(int id) { return countRows("JMFailureReasonMsg", "id = " + std::to_string(id)) == 1; }
inline bool allStored(const std::string& list)
{
    for (int id : idsOf(list))
        if (!messageStored(id))
            return false;
    return true;
}
inline bool noneStored(const std::string& list)
{
    for (int id : idsOf(list))
        if (messageStored(id))
            return false;
    return true;
}

inline long long stampOf(int job, int zorbit = kLocalZorbit)
{
    JMJobInfo t(nullptr);
    t.setWhere("jobId = %d AND zorbitId = %d", job, zorbit);
    return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->lastStateChangeTime : -1;
}

// Stands in an expected line for the database's error text, which carries
// the detail of this thread's last error: replaced by withErrorText.
constexpr const char* kErrorText = "<error text>";

// The line with the error text of this thread's last error, right after it.
inline std::string withErrorText(std::string line, int code = DB_DEADLOCK)
{
    const size_t at = line.find(kErrorText);
    if (at != std::string::npos)
        line.replace(at, std::strlen(kErrorText), DBtable::getErrorStr(code));
    return line;
}

using testlog::lineOf;

}  // namespace streamrows

class StreamRowsTest : public LocalZorbitTest {
protected:
    static constexpr int kWriterTimeoutMs = 300;

    // Jobs 10 (zorbit 2) and 11 (zorbits 2 and 5) with master and job rows.
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        for (auto [job, zorbit] : {std::pair{10, kLocalZorbit}, {11, kLocalZorbit}, {11, 5}}) {
            ASSERT_EQ(0, addMasterRow(job, zorbit));
            JMJobInfo t(nullptr);
            t.getDataPtr()->jobId = job;
            t.getDataPtr()->zorbitId = zorbit;
            ASSERT_EQ(0, t.rowInsert(true));
        }
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        LocalZorbitTest::TearDown();
    }

    // From here on message ids have six digits.
    void sixDigitMessageIds()
    {
        exec("INSERT INTO JMFailureReasonMsg (id, messageId) VALUES (99999, 1)");
        exec("DELETE FROM JMFailureReasonMsg WHERE id = 99999");
    }

    // A writer that holds the database until the line shows up in the log
    // file (or until released): this thread's next write waits and gets 1025.
    std::unique_ptr<BusyWriter> holdWriter(const std::string& releaseOn = "")
    {
        const std::string log = m_folder + "/jm.log";
        EXPECT_TRUE(EvDebug::setLogFile(log));
        kmdb::setWriterTimeoutMs(kWriterTimeoutMs);
        auto busy = std::make_unique<BusyWriter>(log, releaseOn);
        EXPECT_EQ(0, busy->startCode());
        return busy;
    }

    KMManageDBForJM db;
};
