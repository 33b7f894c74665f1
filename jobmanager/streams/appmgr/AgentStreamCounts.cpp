// How many streams a job of each kind of agent may use, as its subclient,
// instance or database is configured, with the fallbacks the job manager
// relies on.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "objmodel/ApplicationId.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMSQLDatabase.h"
#include "objmodel/SubclientTypes.h"
#include "platform/config/KMPlatformInfo.h"

#include <cstdlib>
#include <string>

namespace {

// A subclient whose stream count reads 0 runs with this many.
constexpr int kDefaultSubclientStreams = 4;

using StreamGetter = int (Subclient::*)(int&, void*);

// Both subclient readers differ only in the count they read and the line
// that reports a failure.
bool readSubclientStreams(EvEvent& event, const char* failure, StreamGetter getter, long long jobId,
                                 unsigned long zorbitId, unsigned long appId, int& streams, int* configured)
{
    ApplicationId app(zorbitId, appId);
    Subclient* subclient = nullptr;
    int count = 0;
    // The checks short-circuit. A failed id lookup, a null subclient or a failing getter each log
    // the given line with both ids and return false, leaving streams and *configured as they were.
    if (app.getApplicationId(nullptr) != 0 || !(subclient = app.getSubclient(nullptr)) ||
        (subclient->*getter)(count, nullptr) != 0) {
        event.DebugJob(kAppMgrTag, jobId, failure, static_cast<long>(zorbitId), static_cast<long>(appId));
        return false;
    }
    // The caller gets the count as stored, so it can tell a stored 0 from the default used below.
    // For example, a stored 0 gives *configured 0 and streams 4. A null pointer skips this output.
    if (configured)
        *configured = count;
    streams = count == 0 ? kDefaultSubclientStreams : count;
    return true;
}

}  // namespace

// Reads the subclient's maximum stream count, with readSubclientStreams' failure handling and
// 0-to-4 default.
bool JMAppMgr::getNumberOfStreamsForSubclient(long long jobId, unsigned long zorbitId, unsigned long appId,
                                              int& streams, int* configured)
{
    return readSubclientStreams(m_event, "Failed to fetch number of streams for zorbitid [%ld] and appid [%ld]",
                                &Subclient::getMaxNumberOfStreams, jobId, zorbitId, appId, streams, configured);
}

// Same as getNumberOfStreamsForSubclient, but reads the subclient's snap backup stream count.
bool JMAppMgr::getNumberOfSnapTapeStreamsForSubclient(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                      int& streams, int* configured)
{
    return readSubclientStreams(m_event,
                                "Failed to fetch number of snap tape streams for zorbitid [%ld] and appid [%ld]",
                                &Subclient::getMaxNumberOfStreamsForSnapBkup, jobId, zorbitId, appId, streams,
                                configured);
}

int JMAppMgr::getOracleBackupStreams(unsigned long subclientId, bool data)
{
    OracleBackpack backpack(subclientId);
    int streams = 0;
    const int rc =
        data ? backpack.getDataBackupStreams(streams, nullptr) : backpack.getLogBackupStreams(streams, nullptr);
    // A failed read returns 0, so callers see 0 both for a stored 0 and for a read that failed.
    return rc == 0 ? streams : 0;
}

int JMAppMgr::getDB2BackupStreams(unsigned long subclientId, bool data)
{
    // A log backup always counts as one stream; only a data backup reads the subclient.
    if (!data)
        return 1;
    DB2Backpack backpack(subclientId);
    int streams = 0;
    return backpack.getDataBackupStreams(streams, nullptr) == 0 ? streams : 0;
}

int JMAppMgr::getInformixBackupStreams(unsigned long instanceId, unsigned long subclientId, bool data)
{
    InformixInstance instance(instanceId);
    InformixBackpack backpack(subclientId);
    int streams = 0;
    double version = 0.0;
    // A failed instance lookup is only logged. The version read and the mode switch below still
    // run on this instance object.
    if (instance.lookup(nullptr) != 0)
        m_event.Error("getInformixBackupStreams", "failed to lookup instance %lu", instanceId);

    std::string versionText;
    (void)instance.getInformixVersion(versionText, nullptr);
    // "11.50.FC9" is 11.5: the major and minor number are the first four characters.
    if (versionText.size() > 4)
        version = std::atof(versionText.substr(0, 4).c_str());
    m_event.DebugJob(5, kAppMgrTag, 0, "getInformixVersion version [%s], after parsing versionId[%f]",
                     versionText.c_str(), version);
    // The version is parsed and logged before this check, so a log backup returns 1 without using
    // it.
    if (!data)
        return 1;

    int mode = 0;
    // A failed mode read returns 0 streams.
    if (backpack.getBackupMode(mode, nullptr) != 0)
        return 0;
    // Mode 1 starts at one stream and asks the instance for its max bar streams only above version
    // 11.1, ignoring that call's result code. Modes 4 and 5 use one stream. Any other mode uses
    // the instance's count, or 0 when that read fails.
    switch (mode) {
    case 1:
        streams = 1;
        if (version > 11.1)
            (void)instance.getMaxBarStreams(streams, nullptr);
        return streams;
    case 4:
    case 5:
        return 1;
    default:
        return instance.getMaxBarStreams(streams, nullptr) == 0 ? streams : 0;
    }
}

bool JMAppMgr::getNumStreamsForRapidrune(unsigned long subclientId, int& streams)
{
    MsExchangeSubclient subclient(subclientId, false);
    // True only when both the lookup and the read succeed; when the lookup fails, streams is not
    // written.
    return subclient.lookup(nullptr) == 0 && subclient.getNumStreams(streams, nullptr) == 0;
}

bool JMAppMgr::getSQLLogsStreamCount(unsigned long databaseId, int& count)
{
    KMSQLClassProperties properties(KMPI_Focus::getFocus(), 2, nullptr);
    KMSQLDatabase database(properties, false);
    // This query reports success as 1, not 0.
    if (database.query(databaseId, nullptr) != 1)
        return false;
    // Only the log stream count of the database's streams is read.
    count = static_cast<int>(database.getStreams()->logStreams());
    return true;
}

int JMAppMgr::getMSSQLBackupStreams(unsigned long subclientId, bool data)
{
    MsSqlSubclient subclient(subclientId);
    int streams = 1;
    (void)(data ? subclient.getDataBkpStream(streams, nullptr) : subclient.getLogBkpStream(streams, nullptr));
    return streams;
}

int JMAppMgr::getPostGresBackupStreams(unsigned long subclientId, bool data)
{
    PostgreSQLSubclient subclient(subclientId);
    int streams = 1;
    (void)(data ? subclient.getDataBackupStreams(streams, nullptr) : subclient.getLogBackupStreams(streams, nullptr));
    return streams;
}

bool JMAppMgr::getNumStreamsForRBS(unsigned long subclientId, int& streams)
{
    MsSqlSubclient subclient(subclientId);
    // Unlike getMSSQLBackupStreams, this looks the subclient up first and turns any failure into
    // false. A failed lookup is returned without a log line.
    if (subclient.lookup(nullptr) != 0)
        return false;
    const int rc = subclient.getDataBkpStream(streams, nullptr);
    if (rc != 0) {
        m_event.Error("getNumStreamsForRBS", "Failed to get Number Of Streams for RBS. Error {%d}", rc);
        return false;
    }
    return true;
}
