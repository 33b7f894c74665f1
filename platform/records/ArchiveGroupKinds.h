#pragma once
// The kinds of storage policy (archive group) a job writes to: the policy
// that receives its data and the one that receives its index. The values are
// stored in the per-job storage-policy cache keys, so they never change.

constexpr int KM_DATA_ARCHIVE_GROUP = 1;
constexpr int KM_INDEX_ARCHIVE_GROUP = 2;

static_assert(KM_DATA_ARCHIVE_GROUP != KM_INDEX_ARCHIVE_GROUP, "the two kinds are told apart by value");
