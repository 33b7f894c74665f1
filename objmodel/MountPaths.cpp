// The mount paths of disk volumes, read from the media manager's tables that
// no family declares: cursors of our own read them.
#include "objmodel/MountPaths.h"

#include "Db/KMDBFamily.h"

// These are the volume's mount paths, joining MMVolumeMountPath to MMMountPath. The %d takes the
// volume id passed to setValues.
#define MountPathOfVolume_COLUMNS(COL) COL(mountPathId, i) COL(mountPath, S)
KMDB_ROW_STRUCT(MountPathOfVolume, MountPathOfVolume_COLUMNS, KMDB_COPY_NONE);
struct MountPathOfVolume_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MountPathOfVolume);
    static constexpr const char* name = "MountPathOfVolume";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/MountPaths";
    static constexpr const char* columnList = "mountPathId, mountPath";
    static constexpr const char* structDef = "i|s|";
    // WITH (NOLOCK) reads without taking shared locks, so rows of uncommitted transactions can be
    // seen.
    static constexpr const char* cursorTemplate =
        "SELECT m.MountPathId, m.MountPath FROM MMVolumeMountPath v WITH (NOLOCK) "
        "JOIN MMMountPath m WITH (NOLOCK) ON m.MountPathId = v.MountPathId WHERE v.VolumeId = %d";
};
KMDB_SCHEMA_CLASS(MountPathOfVolume);
class MountPathOfVolume : public KMDBCursor<MountPathOfVolume_def, MountPathOfVolume_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

// The cursor reads the name of one mount path, with the %d taking the mount path id.
#define MountPathName_COLUMNS(COL) COL(name, S)
KMDB_ROW_STRUCT(MountPathName, MountPathName_COLUMNS, KMDB_COPY_NONE);
struct MountPathName_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MountPathName);
    static constexpr const char* name = "MountPathName";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/MountPaths";
    static constexpr const char* columnList = "name";
    static constexpr const char* structDef = "s|";
    // ISNULL turns a null name into empty text, so callers get "" rather than a null column.
    static constexpr const char* cursorTemplate =
        "SELECT ISNULL(MountPathName, '') FROM MMMountPath WITH (NOLOCK) WHERE MountPathId = %d";
};
KMDB_SCHEMA_CLASS(MountPathName);
class MountPathName : public KMDBCursor<MountPathName_def, MountPathName_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

int MMMountPathDB::getInfoByVolId(int volumeId, MMMountPath_t& info, DBtran* tran)
{
    MountPathOfVolume cursor(tran);
    cursor.setValues(volumeId);
    // getOneRow reads a single row. The query has no ORDER BY, so if a volume has several mount
    // paths, which one is taken is not fixed.
    const int rc = getOneRow(&cursor, false, -1, 0);
    // Any non-zero code, such as 100 when the volume has no mount path, returns before info is
    // touched.
    if (rc != 0)
        return rc;
    info.mountPathId = cursor.getDataPtr()->mountPathId;
    // The copy is bounded by the size of the info field, and a null path is stored as empty text.
    kmstrcpy(info.mountPath, cursor.getDataPtr()->mountPath ? cursor.getDataPtr()->mountPath : "",
             sizeof info.mountPath);
    return 0;
}

int MMMountPathDB::getMountPathName(int mountPathId, std::string& name, DBtran* tran)
{
    MountPathName cursor(tran);
    cursor.setValues(mountPathId);
    const int rc = getOneRow(&cursor, false, -1, 0);
    // name is assigned only on success, so on any other code it keeps what the caller had in it.
    if (rc == 0)
        name = cursor.getDataPtr()->name ? cursor.getDataPtr()->name : "";
    return rc;
}
