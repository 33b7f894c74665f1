/*
 * Reports which media agent, library and drive pool a job used in one attempt of one phase. The
 * data is read from JMJobResourceHistory and named through the drive pool, host, client, master
 * pool and library tables, and each distinct set of resources comes back as one row.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Text columns of 256, 129 and 129 characters; structDef repeats these sizes, so a size changed
// here must be changed there as well.
#define JMGetResourceTripletForAtmpt_COLUMNS(COL) \
    COL(mediaAgent, s, 256) \
    COL(libraryName, s, 129) \
    COL(drivePoolName, s, 129)

KMDB_ROW_STRUCT(JMGetResourceTripletForAtmpt, JMGetResourceTripletForAtmpt_COLUMNS, KMDB_COPY_MEMBERWISE);

// Arguments: zorbit id, job id, phase, attempt, copy id (0: every copy).
// Released and held resources count alike; what is not found reads as empty.
struct JMGetResourceTripletForAtmpt_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetResourceTripletForAtmpt);
    static constexpr const char* name = "JMGetResourceTripletForAtmpt";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetResourceTripletForAtmpt";
    static constexpr const char* columnList = "mediaAgent, libraryName, drivePoolName";
    static constexpr const char* structDef = "s256|s129|s129|";
    // The two branches run the same query and differ only in the copyId test: 0 takes every copy's
    // history rows, and any other value keeps that copy alone. Outer joins keep a history row when
    // its pool, host, client or library row is absent, and isnull then yields ''. The media agent
    // name is reached only through an MMHost row for the history's ClientId, and a pool whose
    // DrivePoolType is 10001 reads as ''. GROUP BY folds repeated history rows for the same
    // resources into one row.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tDECLARE @zorbitId\tinteger \n"
        "\tDECLARE @jobID\t\tinteger \n"
        "\tDECLARE @phaseNum\tinteger \n"
        "\tDECLARE @attemptNum\tinteger \n"
        "\tDECLARE @copyId\t\tinteger \n"
        "\tSET @zorbitId = %d \n"
        "\tSET @jobID = %d \n"
        "\tSET @phaseNum = %d \n"
        "\tSET @attemptNum = %d \n"
        "\tSET @copyId = %d \n"
        "\tIF @copyId = 0 \n"
        "\tBEGIN \n"
        "\t\tSELECT isnull(APP_Client.name,'') [Media Agent], isnull(MMLibrary.AliasName,'') [Library], \n"
        "\t\t\tCASE MMDrivePool.DrivePoolType WHEN 10001 THEN '' ELSE ISNULL(MMDrivePool.DrivePoolName,'') END [Drive Pool] \n"
        "\t\tFROM JMJobResourceHistory WITH (READUNCOMMITTED) \n"
        "\t\tLEFT OUTER JOIN MMDrivePool WITH (READUNCOMMITTED) ON JMJobResourceHistory.DrivePoolId = MMDrivePool.DrivePoolId \n"
        "\t\tLEFT OUTER JOIN MMHost WITH (READUNCOMMITTED) ON MMHost.Clientid = JMJobResourceHistory.ClientId \n"
        "\t\tLEFT OUTER JOIN APP_Client WITH (READUNCOMMITTED) ON MMHost.clientid = APP_Client.id \n"
        "\t\tLEFT OUTER JOIN MMMasterPool WITH (READUNCOMMITTED) ON JMJobResourceHistory.MasterPoolId = MMMasterPool.MasterPoolId \n"
        "\t\tLEFT OUTER JOIN MMLibrary WITH (READUNCOMMITTED) ON MMLibrary.LibraryId = MMMasterPool.LibraryId \n"
        "\t\tWHERE JMJobResourceHistory.jobId = @jobID AND JMJobResourceHistory.zorbitId = @zorbitId \n"
        "\t\tAND JMJobResourceHistory.phaseNum = @phaseNum AND JMJobResourceHistory.attemptNum = @attemptNum \n"
        "\t\tGROUP BY APP_Client.name, MMLibrary.AliasName, MMDrivePool.DrivePoolName, MMDrivePool.DrivePoolType \n"
        "\tEND \n"
        "\tELSE \n"
        "\tBEGIN \n"
        "\t\tSELECT isnull(APP_Client.name,'') [Media Agent], isnull(MMLibrary.AliasName,'') [Library], \n"
        "\t\t\tCASE MMDrivePool.DrivePoolType WHEN 10001 THEN '' ELSE ISNULL(MMDrivePool.DrivePoolName,'') END [Drive Pool] \n"
        "\t\tFROM JMJobResourceHistory WITH (READUNCOMMITTED) \n"
        "\t\tLEFT OUTER JOIN MMDrivePool WITH (READUNCOMMITTED) ON JMJobResourceHistory.DrivePoolId = MMDrivePool.DrivePoolId \n"
        "\t\tLEFT OUTER JOIN MMHost WITH (READUNCOMMITTED) ON MMHost.Clientid = JMJobResourceHistory.ClientId \n"
        "\t\tLEFT OUTER JOIN APP_Client WITH (READUNCOMMITTED) ON MMHost.clientid = APP_Client.id \n"
        "\t\tLEFT OUTER JOIN MMMasterPool WITH (READUNCOMMITTED) ON JMJobResourceHistory.MasterPoolId = MMMasterPool.MasterPoolId \n"
        "\t\tLEFT OUTER JOIN MMLibrary WITH (READUNCOMMITTED) ON MMLibrary.LibraryId = MMMasterPool.LibraryId \n"
        "\t\tWHERE JMJobResourceHistory.jobId = @jobID AND JMJobResourceHistory.zorbitId = @zorbitId \n"
        "\t\tAND JMJobResourceHistory.phaseNum = @phaseNum AND JMJobResourceHistory.attemptNum = @attemptNum \n"
        "\t\tAND JMJobResourceHistory.copyId = @copyId \n"
        "\t\tGROUP BY APP_Client.name, MMLibrary.AliasName, MMDrivePool.DrivePoolName, MMDrivePool.DrivePoolType \n"
        "\tEND \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetResourceTripletForAtmpt);

// The five CurInt arguments fill the SET lines in order, with zorbit id before job id: zorbit 2,
// job 10, phase 3, attempt 1 and copy 0 read every copy's resources from that attempt. The
// READUNCOMMITTED hints read past other transactions' locks, so uncommitted history can appear.
class JMGetResourceTripletForAtmpt
    : public KMDBCursor<JMGetResourceTripletForAtmpt_def, JMGetResourceTripletForAtmpt_t2, kmdb::CurInt, kmdb::CurInt,
                        kmdb::CurInt, kmdb::CurInt, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetResourceTripletForAtmpt);
