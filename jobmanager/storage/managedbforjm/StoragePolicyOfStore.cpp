// The storage policy that writes to a deduplication store.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBtable.h"

// Finds the policy in two steps: first through a copy linked to the store in archCopySIDBStore,
// taking that copy's archGroupId. Only when that read fails does it query the policy table
// directly.
bool KMManageDBForJM::getSPCopyInfoFromStoreId(unsigned long storeId, unsigned long& policyId)
{
    // Store ids are 32-bit in the tables.
    const long store = static_cast<int>(storeId);
    {
        ArchGroupCopy copy(nullptr);
        copy.setWhere("id IN (SELECT copyId FROM archCopySIDBStore WHERE SIDBStoreId = %ld)", store);
        // Any nonzero result falls through to the second query, whether it is no row or a database
        // error.
        if (getOneRow(&copy, false, -1, 0) == 0) {
            policyId = static_cast<unsigned long>(static_cast<long>(copy.getDataPtr()->archGroupId));
            return true;
        }
    }
    // This query also requires bit 256 in the policy's flags. When it too reads no row, policyId
    // is set to 0 and the result is false.
    ArchGroup policy(nullptr);
    policy.setWhere("id in (SELECT archGroupId FROM archGroupCopy WHERE id IN (SELECT copyId FROM archCopySIDBStore "
                    "WHERE SIDBStoreId = %ld) ) and flags & 256 = 256",
                    store);
    if (getOneRow(&policy, false, -1, 0) == 0) {
        policyId = static_cast<unsigned long>(static_cast<long>(policy.getDataPtr()->id));
        return true;
    }
    policyId = 0;
    return false;
}
