#pragma once
// Types of the storage-policy cache and copy lookups.

// Which snapshot job the skip-catalogue parameters ask for; the values are
// the snapshot-copy service's, passed through to the database unchanged.
enum SnapJobQueryType : int {};
