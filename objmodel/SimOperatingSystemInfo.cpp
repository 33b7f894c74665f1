// What the install manager records of an operating system: whether it is
// Windows, and its texts.
#include "objmodel/InstallManager.h"

#include "objmodel/ConfigRead.h"
#include "objmodel/SimOperatingSystemTable.h"

#include <strings.h>

namespace {

// The filter uses the integer id; the shared table object holds the single row read.
int readSystem(int osId, simOperatingSystem& os)
{
    os.setWhere("id = %d", osId);
    return kmobj::readOneRow(os);
}

}  // namespace

int KMSimOperatingSystem::IsWindows(int osId, bool& isWindows)
{
    simOperatingSystem os(kmobj::asTran(m_tran));
    const int rc = readSystem(osId, os);
    // For IsWindows an unknown id is not an error: it reports false and 0 and leaves m_error
    // unchanged.
    if (rc == DB_NO_DATA) {
        isWindows = false;
        return 0;
    }
    if (rc != 0) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    // The comparison ignores case, so "windows" or "WINDOWS" in the family column also count.
    isWindows = strcasecmp(os.getDataPtr()->osFamily, "Windows") == 0;
    return 0;
}

int KMSimOperatingSystem::GetSIMOperatingSystemInforFromOsID(std::string& name, std::string& family,
                                                             std::string& version, std::string& processor, int osId)
{
    simOperatingSystem os(kmobj::asTran(m_tran));
    const int rc = readSystem(osId, os);
    // Unlike IsWindows, a missing id is an error here: DB_NO_DATA is returned with its text in
    // m_error.
    if (rc != 0) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    name = os.getDataPtr()->name;
    family = os.getDataPtr()->osFamily;
    // The table has no version or processor columns, so both are always returned empty.
    version.clear();
    processor.clear();
    return 0;
}
