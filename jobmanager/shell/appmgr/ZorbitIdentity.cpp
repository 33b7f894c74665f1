// Which zorbit the library runs in, zorbits by name and by application, and
// the name of the central server's client.
#include "jobmanager/JMAppMgr.h"

#include "Db/Proc/JMZorbitInfoForAppId.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMZorbit.h"

#include <atomic>
#include <mutex>

namespace {

// The local zorbit's id; 0 until read.
std::atomic<int> defaultTXId{0};

} // namespace

int JMAppMgr::getDefaultZorbitID()
{
    int id = defaultTXId.load();
    if (id != 0)
        return id;
    // One reader at a time, so that the first read, and its event, happen once.
    static std::mutex readLock;
    std::lock_guard<std::mutex> lock(readLock);
    id = defaultTXId.load();
    if (id == 0) {
        JMAppMgr reader;
        id = reader.getZorbitID();
        defaultTXId.store(id);
    }
    return id;
}

int JMAppMgr::getZorbitID()
{
    KMPI_TarvexServer server;
    server.setFocus(KMPI_Focus::getFocus());
    const long long id = server.getZorbitId();
    if (id == 0) {
        m_event.MajorEvent(0x130000A4, 0, 0);
        return -1;
    }
    return static_cast<int>(id);
}

bool JMAppMgr::getZorbitID(const char* name, unsigned long* id)
{
    KMZorbit zorbit(name);
    *id = 0;
    return zorbit.getZorbitId(*id, nullptr) == 0;
}

bool JMAppMgr::getMinableZorbitID(int appId, unsigned long& zorbitId, int& zorbitType)
{
    JMZorbitInfoForAppId proc(nullptr);
    proc.setValues(appId);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        zorbitId = static_cast<unsigned long>(static_cast<long>(proc.getDataPtr()->zorbitId));
        zorbitType = proc.getDataPtr()->zorbitType;
        return true;
    }
    if (rc == 100)
        m_event.Error("getMinableZorbitID", "JMZorbitInfoForAppId returned no rows for appId =%d", appId);
    else
        m_event.Error("getMinableZorbitID", "Database error encountered when opening proc [JMZorbitInfoForAppId], Error = [%s].",
                      DBtable::getErrorStr(rc).c_str());
    return false;
}

std::string JMAppMgr::getTXName()
{
    // Read again on every call until a read throws; then the fixed name
    // stays. The read runs outside the lock; only the publishing is locked.
    static std::mutex lock;
    static std::string shortName;
    static bool isInit = false;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (isInit)
            return shortName;
        name = shortName;
    }
    bool failed = false;
    try {
        KMClient client(static_cast<unsigned long>(static_cast<long>(getDefaultZorbitID())));
        client.getShortName(name, nullptr);
    } catch (...) {
        failed = true;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (failed) {
        shortName = "Tarvex";
        isInit = true;
    } else if (!isInit) {
        shortName = name;
    }
    return shortName;
}
