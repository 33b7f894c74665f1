#pragma once
// The media manager's mount-path reader: the mount path a disk volume lives
// on, and a mount path's name, from the tables MMMountPath and
// MMVolumeMountPath (source/schema/updates).
#include "platform/nas/NasServices.h"
#include "platform/records/MediaRecords.h"

#include <string>

class DBtran;

class MMMountPathDB {
public:
    explicit MMMountPathDB(MMDebug& debug) : m_debug(debug) {}
    // 0 with the record of the volume's mount path (its id and path); 100,
    // info untouched, when the volume is on none; else the database code.
    int getInfoByVolId(int volumeId, MMMountPath_t& info, DBtran* tran);
    // 0 with the mount path's name (empty when it has none); 100 when there
    // is no such mount path; else the database code.
    int getMountPathName(int mountPathId, std::string& name, DBtran* tran);

private:
    MMDebug& m_debug;
};
