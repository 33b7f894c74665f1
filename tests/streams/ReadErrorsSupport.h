#pragma once
// The suites of reads the database fails: on the call or the first fetch
// (read errors), or after some rows came (reads failing part-way), of the
// resource and the reservation readers. Their tests sit with the readers'
// topics; each suite is instantiated once, the resource suites in
// job_resources_test.cpp, ReservationReadErrors in
// media_agents_of_jobs_test.cpp and ReservationReadsFailingPartWay in
// reservation_items_test.cpp.
#include "ResourcesSupport.h"

#include "platform/db/FaultSeam.h"

#include <string>

class ResourceReadErrors : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
        hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
        hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    }
    void expectNoFaultLeft(kmdb::FaultKind kind, const char* object) { EXPECT_EQ(0, kmdb::armedFaults(kind, object)); }

    // How the procedures are made to fail: the call itself, or the first
    // fetch of the rows it gives.
    struct ProcedureFault {
        kmdb::FaultKind kind;
        const char* on;  // as the database's error text names it
    };
    static constexpr ProcedureFault kProcedureFaults[] = {{kmdb::FaultKind::Procedure, "procedure call"},
                                                          {kmdb::FaultKind::Read, "read"}};

    static std::string injected(const ProcedureFault& f, const std::string& object)
    {
        return std::string("The database storage failed: injected fault on ") + f.on + " of " + object;
    }
};

class ResourceReadsFailingPartWay : public ResourcesTest {
protected:
    // Job 7 holds reservation 500 on drive A1 (RCID 41) and 501 on drive B1
    // (RCID 42); the procedure gives them in RCID order.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        addJob(7);
        addDrive(101, "A1", 1, "LibA");
        addDrive(102, "B1", 2, "LibB");
    }
    void holdBoth()
    {
        hold({500, 7, 41, 1, 1, 0, 0, 101, 77, 1});
        hold({501, 7, 42, 1, 2, 0, 0, 102, 77, 2});
    }
    // The first `rows` fetches give rows, the next one fails. A procedure's
    // call is not a read; a table or batch cursor's open is.
    static void failFetchAfter(const char* procedure, int rows)
    {
        kmdb::injectFault(kmdb::FaultKind::Read, procedure, DB_STORAGE, 1, rows);
    }
    static void failCursorFetchAfter(const char* object, int rows)
    {
        kmdb::injectFault(kmdb::FaultKind::Read, object, DB_STORAGE, 1, 1 + rows);
    }

    static std::string injectedRead(const std::string& object)
    {
        return "The database storage failed: injected fault on read of " + object;
    }
};

class ReservationReadErrors : public ResourcesTest {
protected:
    // Media agent ma-one (client 77) holds a reservation of job 7.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
        addJob(7);
        hold({500, 7, 41, 1, 1, 0, 0, 0, 77});
    }

    static constexpr const char* kMiscReadFailed = "The database storage failed: injected fault on read of JMMisc";

    // The procedures fail on the call itself or on the first fetch.
    struct ProcedureFault {
        kmdb::FaultKind kind;
        const char* on;  // as the database's error text names it
    };
    static constexpr ProcedureFault kProcedureFaults[] = {{kmdb::FaultKind::Procedure, "procedure call"},
                                                          {kmdb::FaultKind::Read, "read"}};

    static std::string injected(const ProcedureFault& f, const std::string& object)
    {
        return std::string("The database storage failed: injected fault on ") + f.on + " of " + object;
    }

    static MultiNodeReservationInfo_t node(int attribute)
    {
        MultiNodeReservationInfo_t info;
        info.attribute = attribute;
        info.dataPart1 = 1;
        info.dataPart2 = 2;
        info.dataPart3 = 3;
        return info;
    }
};

class ReservationReadsFailingPartWay : public ResourcesTest {
protected:
    static constexpr const char* kMiscReadFailed = "The database storage failed: injected fault on read of JMMisc";

    // The first `rows` fetches of a JMMisc read give rows, the next one fails
    // (the cursor's open is a read too).
    static void failMiscFetchAfter(int rows)
    {
        kmdb::injectFault(kmdb::FaultKind::Read, "JMMisc", DB_STORAGE, 1, 1 + rows);
    }

    static MultiNodeReservationInfo_t node(int attribute, int intData = 0)
    {
        MultiNodeReservationInfo_t info;
        info.attribute = attribute;
        info.dataPart1 = attribute;
        info.dataPart2 = 2;
        info.dataPart3 = 3;
        info.intData = intData;
        return info;
    }
};
