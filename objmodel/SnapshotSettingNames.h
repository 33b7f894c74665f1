#pragma once
// Names of the snapshot, proxy and file-replication settings (the current
// row, modified = 0, of the owner's property table, or the row current at the
// entity's reference time where the entity has one). Switches hold "1" or
// "0", ids and flag words their decimal text.

namespace kmobj {
namespace snapsetting {

// ---- subclient (APP_SubClientProp) ----
constexpr const char* kSnapEngine = "Snap Engine";  // engine id
constexpr const char* kEnableSnapBackups = "Enable Snap Backups";
constexpr const char* kNetAppSnapToTapeProxyEnabled = "NetApp Snap To Tape Proxy Enabled";
constexpr const char* kNetAppSnapToTapeProxy = "NetApp Snap To Tape Proxy";  // client id
constexpr const char* kSnapCopyToTapeProxy = "Snap Copy To Tape Proxy";      // client id
constexpr const char* kSnapCopyToTapeUseSource = "Snap Copy To Tape Use Source";
constexpr const char* kRmanSnapToTape = "RMAN Snap To Tape Enabled";   // also an instance setting
constexpr const char* kDDRRepSet = "DDR Replication Set";             // replication-set id
// The state of a replication pair (a file-replication subclient); the
// values are the replication agent's.
constexpr const char* kFLRPairState = "FS FileReplication Pair State";

// ---- instance (APP_InstanceProp) ----
constexpr const char* kFBRWinMediaAgent = "FBR Windows Media Agent";  // client id

// ---- backup set (APP_BackupSetProp) ----
// A source backup set names its replication set; a replication set names
// its destination client (both the id as text, type 7, as the replication
// cursors read them).
constexpr const char* kFLRRepSet = "FS FileReplication RepSet";
constexpr const char* kFLRDestinationHost = "FS FileReplication Destination Host";
constexpr const char* kFLRConsistencyPoint = "FS FileReplication Consistency Point";
constexpr const char* kFLROptionFlags = "FS FileReplication Option Flags";
constexpr const char* kFLRCatalogDataFullSysRestore = "FS FileReplication Catalog Data For Full System Restore";
constexpr const char* kDDRSnapEngineAssociation = "DDR Snap Engine Association Valid";

}  // namespace snapsetting
}  // namespace kmobj
