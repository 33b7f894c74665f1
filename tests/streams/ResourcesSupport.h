#pragma once
// The resource tests: live jobs, the media manager's reservations of them
// (MMResource, MMResourceToJob) with drives and libraries, and the job's
// resource history.
#include "StreamRowsSupport.h"

#include "Db/TXView/JMJobResourceHistory.h"
#include "Db/Tbl/JMBkpJobInfo.h"

#include <string>

namespace resources {

// A reservation held by one resource controller of a job.
struct Held {
    int reservation;
    int job;
    int rcid;
    int copy = 1;
    int stream = 1;
    int volume = 0;
    int media = 0;
    int drive = 0;
    int host = 0;
    int masterPool = 0;
    int drivePool = 0;
    std::string time = "2026-01-01 00:00:00";  // the media manager's datetime
    int type = 1;
    int released = 0;  // the link's release time; 0 while held
};

constexpr long long kReservedAt = 1767225600;  // 2026-01-01 00:00:00 UTC

}  // namespace resources

class ResourcesTest : public StreamRowsTest {
protected:
    // A live job: master row and job row in the phase and attempt given.
    void addJob(int job, int zorbit = kLocalZorbit, int phase = 2, int attempt = 1, int state = 1,
                int attemptStart = 1000)
    {
        ASSERT_EQ(0, addMasterRow(job, zorbit));
        JMJobInfo t(nullptr);
        JMJobInfo_t& r = *t.getDataPtr();
        r.jobId = job;
        r.zorbitId = zorbit;
        r.currentPhase = phase;
        r.runAttempts = attempt;
        r.state = state;
        r.attemptStartTime = attemptStart;
        ASSERT_EQ(0, t.rowInsert(true));
    }
    void hold(const resources::Held& h)
    {
        exec("INSERT OR IGNORE INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, DriveId, MMHostId, "
             "MasterPoolId, DrivePoolId, ReservationTime) VALUES (" +
             list({h.reservation, h.copy, h.stream, h.volume, h.media, h.drive, h.host, h.masterPool, h.drivePool}) +
             ", '" + h.time + "')");
        exec("INSERT INTO MMResourceToJob (ReservationId, JobId_h, JobId_l, RCID, PrimaryRCID, ReservationType, "
             "ReleaseTime) VALUES (" +
             list({h.reservation, 0, h.job, h.rcid, h.rcid, h.type, h.released}) + ")");
    }
    // A drive in a library reached through a master pool of the same number.
    void addDrive(int drive, const std::string& name, int library, const std::string& libraryName)
    {
        exec("INSERT OR IGNORE INTO MMLibrary (LibraryId, AliasName) VALUES (" + std::to_string(library) + ", '" +
             quoted(libraryName) + "')");
        exec("INSERT OR IGNORE INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + std::to_string(library) + ", " +
             std::to_string(library) + ")");
        exec("INSERT INTO MMDrive (DriveId, DriveName, DriveTypeId) VALUES (" + std::to_string(drive) + ", '" +
             quoted(name) + "', 3)");
    }

    int historyRows(const std::string& condition = "1 = 1") { return countRows("JMJobResourceHistory", condition); }

    std::string listsOf(int job, int zorbit = kLocalZorbit)
    {
        std::string libraries = "<untouched>", drives = "<untouched>";
        EXPECT_TRUE(db.getLibraryAndDrives(job, libraries, drives, zorbit));
        return libraries + " | " + drives;
    }

private:
    static std::string quoted(const std::string& text)
    {
        std::string out;
        for (char c : text)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out;
    }
    static std::string list(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values)
            out += (out.empty() ? "" : ", ") + std::to_string(v);
        return out;
    }
};

// Questions about job 7's resources, with drives A1 (RCID 101, library LibA)
// and B1 (102, LibB). The suite is instantiated in resource_queries_test.cpp.
class ResourceQueries : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
    }
    // A history row of job 7 (zorbit 2, phase 2, attempt 1).
    void addHistory(int copy, int host, int masterPool, int drivePool, int released = 0)
    {
        JMJobResourceHistory t(nullptr);
        JMJobResourceHistory_t& h = *t.getDataPtr();
        h.jobId = 7;
        h.zorbitId = kLocalZorbit;
        h.phaseNum = 2;
        h.attemptNum = 1;
        h.copyId = copy;
        h.ClientId = host;
        h.MasterPoolId = masterPool;
        h.DrivePoolId = drivePool;
        h.ReleaseTime = released;
        ASSERT_EQ(0, t.rowInsert(true));
    }
};
