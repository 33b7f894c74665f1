#pragma once
// Names of the subclient and client properties behind the block-level,
// replication and indexing questions of the storage facades (the current
// row, modified = 0, of the owner's property table). Switches hold "1" or
// "0", numbers their decimal text.

namespace kmobj {
namespace storageprop {

// ---- subclient (APP_SubClientProp): block-level backup and replication ----
constexpr const char* kUseBlockLevelBackup = "Use Block Level Backup";
constexpr const char* kBlockLevelOptimizeRecovery = "Block Level Backup Optimize Recovery";
constexpr const char* kBlockLevelReplication = "Block Level Replication Subclient";
// The parent block-level backup subclient of a BLR subclient (its id).
constexpr const char* kBLRParentSubclient = "BLR Parent Subclient Id";
// One per volume: the name is this prefix followed by the volume key, the
// value the parent volume subclient's id.
constexpr const char* kBLRParentVolumePrefix = "BLR Parent Volume Subclient ";
constexpr const char* kBLRSynthFullYetToRun = "BLR Synth Full Yet To Run";  // 1: set
constexpr const char* kVolumesWithMissingExtents = "Volumes With Missing Extents";  // text

// ---- subclient: snapshot replication ----
constexpr const char* kReplicationPolicy = "Replication Policy Id";
// Never set: incrementals are allowed.
constexpr const char* kReplicationAllowIncrementals = "Replication Allow Incrementals";
// Comma-separated subclient ids.
constexpr const char* kReplicationOverlapping = "Replication Overlapping Subclients";

// ---- subclient: indexing ----
constexpr const char* kArchivalCycleNum = "Archival Cycle Number";
constexpr const char* kNewIndexCycle = "New Index Cycle Number";
constexpr const char* kLastNewIndexYear = "Last New Index Created Year";
constexpr const char* kLastNewIndexTime = "Last New Index Created Time";  // seconds
constexpr const char* kFastContentIndexId = "Fast Content Index Id";      // the cloud id
constexpr const char* kAdvancedIndexingStatus = "Advanced Indexing Status";
constexpr const char* kLastJobWithIncompleteLargeFiles = "Last Job With Incomplete Large Files";
constexpr const char* kLastJobIndexQueried = "Last Job When Index Was Queried";
constexpr const char* kDCPlanId = "DC Plan Id";
// The client that indexes the subclient as a proxy (APPGetIndexingProxyClient).
constexpr const char* kIndexingProxyClient = "Indexing Proxy Client Id";

// ---- client (APP_ClientProp): indexing ----
constexpr const char* kDataClassificationPlan = "Data Classification Plan Id";
constexpr const char* kUsingIndexingV2_1 = "Using Indexing V2.1";
constexpr const char* kVSASubclientCataloged = "VSA Subclient Successfully Cataloged";
// Client property 1016: the content-indexing engine runs on the client.
constexpr unsigned int kContentIndexEnginePropId = 1016;
constexpr const char* kContentIndexEngine = "Content Indexing Engine Installed";

// ---- a client's agent (APP_OVUProp) ----
constexpr const char* kSinglexIndexServer = "Index Server Client Id";

}  // namespace storageprop
}  // namespace kmobj
