#pragma once
// The snapshot-replication configuration of a subclient: its replication
// policy, its replication content, whether incrementals are allowed and the
// subclients whose content overlaps its own (objmodel/StoragePropNames.h).
// Built on the caller's stack from the subclient id.
#include "objmodel/Entities.h"

#include <list>
#include <map>

class ReplicationSubclientConfiguration : public SubclientConf {
public:
    explicit ReplicationSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~ReplicationSubclientConfiguration() override = default;

    // The replication policy; KM_PROP_NOT_FOUND when the subclient has none
    // (or no configuration row), policyId untouched.
    int getReplicationPolicyId(int& policyId, void* tran = nullptr);
    // The subclient's content (APP_SubclientContent) by content type, each
    // type's entries in the order they were added; emptied first. 0, also
    // for none; KM_PROP_NOT_FOUND: no such subclient.
    int getReplicationContent(std::map<int, BackupContent>& content, void* tran = nullptr);
    // Never set: allowed. KM_PROP_NOT_FOUND: no such subclient.
    int getAllowIncrementals(bool& allow, void* tran = nullptr);
    // The overlapping subclients in the order recorded, into ids (emptied
    // first); none recorded: 0. KM_PROP_BAD_VALUE for an entry that is not a
    // number (ids left empty).
    int getOverlappingSubclients(std::list<unsigned long>& ids, void* tran = nullptr);
};
