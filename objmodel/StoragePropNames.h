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

}  // namespace storageprop
}  // namespace kmobj
