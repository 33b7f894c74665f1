#pragma once
// Reads of the property tables that the single-value getters of ConfigProps
// do not cover: properties that hold a list (one current row per entry), a
// list as it stood at an earlier time, and every current property of an
// entity, as the Exchange, SharePoint, Documentum and NAS classes load them.
#include "objmodel/ConfigProps.h"

#include <string>
#include <vector>

namespace kmobj {

struct PropRow {
    int id = 0;
    std::string name;
    int type = 0;
    std::string value;
};

// The rows of that name (every name when name is empty) of a subclient,
// client or instance, in the order they were added. asOf 0: the current rows;
// otherwise the rows current at that time (created no later, and not yet
// replaced then). 0, also when there is none, or the database code.
int getPropRows(PropOwner owner, unsigned long ownerId, const std::string& name, std::vector<PropRow>& rows,
                long long asOf, void* tran);

// Every current property of a client's agent (APP_OVUProp), in row order.
int getAgentPropRows(unsigned long clientId, unsigned long appTypeId, std::vector<PropRow>& rows, void* tran);
// An agent property as a whole number; KM_PROP_NOT_FOUND (value untouched)
// when there is none, KM_PROP_BAD_VALUE when it is not a number.
int getAgentNumber(unsigned long clientId, unsigned long appTypeId, const std::string& name, long long& value,
                   void* tran);
// An agent flag: a non-zero number; never set reads as false.
int getAgentFlag(unsigned long clientId, unsigned long appTypeId, const std::string& name, bool& value, void* tran);

// Names of the Exchange, SharePoint, Documentum and NAS settings.
namespace exprop {
// subclient (APP_SubClientProp)
constexpr const char* kSharePointDB = "SharePoint DB";
constexpr const char* kSharePointContentDBName = "SharePoint Content DB Name";           // one row per name
constexpr const char* kSharePointContentDirectory = "SharePoint Content Directory Name";  // one row per folder
constexpr const char* kSharePointAlternateAccess = "Use SharePoint Alternate Access Method";
constexpr const char* kFileBLOBStorageArchiving = "Enable File BLOB Storage Archiving";
constexpr const char* kReferenceCopyPSTArchiving = "Reference Copy PST Archiving";
constexpr const char* kUseNASCatalog = "Use NAS Catalog";
constexpr const char* kNASReferenceTime = "NAS Subclient Reference Time";
constexpr const char* kDctmBackupFTI = "Documentum Backup FTI";
constexpr const char* kDctmBackupSA = "Documentum Backup SA";
constexpr const char* kDctmBackupDB = "Documentum Backup DB";
constexpr const char* kDctmBackupArchiveLog = "Documentum Backup Archive Log";
constexpr const char* kDctmControlFileBackup = "Documentum Control File Backup";
constexpr const char* kDctmSpFileBackup = "Documentum SP File Backup";
constexpr const char* kDctmPreDbProcess = "Documentum Pre DB Backup Process";
constexpr const char* kDctmPostDbProcess = "Documentum Post DB Backup Process";
constexpr const char* kDctmPreSAProcess = "Documentum Pre SA Backup Process";
constexpr const char* kDctmPostSAProcess = "Documentum Post SA Backup Process";
constexpr const char* kDctmFTIContent = "Documentum FTI Content";  // one text row per path
constexpr const char* kDctmSAContent = "Documentum SA Content";    // one text row per path
// instance (APP_InstanceProp)
constexpr const char* kDctmDbType = "Documentum DB Type";
constexpr const char* kDctmDbClientId = "Documentum DB Client Id";
// client (APP_ClientProp)
constexpr const char* kDetectMAForNDMP = "Detect MA For NDMP";  // the media agent's client id
constexpr const char* kNASMediaAgent = "NAS Media Agent";       // the media agent's client name
constexpr const char* kDAGAssociatedClient = "DAG Associated Client";
// Type of a client property that names a DAG member server; its value is a
// bit set: 1 selected for the DAG client, 2 Exchange database agent installed.
constexpr int kDAGMemberServerType = 125;
// the Exchange database agent of a client (APP_OVUProp, agent type 53)
constexpr const char* kDAGExchVersion = "DAG Exchange Version";
constexpr const char* kUseSnapshotWriter = "Use Snapshot Writer";
constexpr const char* kBackupFromReplica = "Backup From Replica";
constexpr const char* kContinueFromReplicaAfterFailover = "Continue From Replica After Failover";
}  // namespace exprop

}  // namespace kmobj
