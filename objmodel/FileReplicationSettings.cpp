// The settings of file-level replication: a source backup set's replication
// set, a replication set's destination, switches and option word, a pair's
// state, and the configuration of a snapshot subclient's DDR replication set
// (names in SnapshotSettingNames.h).
#include "objmodel/SnapshotSettingNames.h"

#include "objmodel/Adapters.h"
#include "objmodel/AgentProps.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/SubclientTypes.h"
#include "platform/event/EvEvent.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {

using kmobj::PropOwner;
namespace setting = kmobj::snapsetting;

// The bit that markDDRConfigured ORs into a replication set's option word; the other bits of the
// word are kept.
constexpr unsigned long kDDRBit = 0x10000;

// Reads a backup-set setting as of the set's reference time (getRefTime), not its latest value.
// The stored number is cast to the caller's type only when the read returns 0; on any other code
// the output is left as it was.
template <class Number>
int setNumber(const BackupSet& set, const char* name, Number& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::readSettingAsOf(PropOwner::BackupSet, set.getBackupSetId(), name, v, set.getRefTime(), tran);
    if (rc == 0)
        value = static_cast<Number>(v);
    return rc;
}

// Goes through setNumber, so it also reads as of the reference time. Any nonzero stored number is
// true: for example, 2 gives true and 0 gives false.
int setSwitch(const BackupSet& set, const char* name, bool& value, void* tran)
{
    long long v = 0;
    const int rc = setNumber(set, name, v, tran);
    if (rc == 0)
        value = v != 0;
    return rc;
}

// Marks the set for DDR and its engine association valid, as one unit.
int markDDRConfigured(unsigned long repSetId, void* tran)
{
    // This is a local transaction. It is started only when the caller passes no transaction, so
    // that the two writes below are committed or rolled back together.
    DBtran own(false);
    void* t = tran;
    if (!t) {
        // If starting the transaction fails, that code is returned before anything is read.
        const int rc = own.startTran();
        if (rc != 0)
            return rc;
        t = &own;
    }
    long long flags = 0;
    // This is a read-modify-write of the option word. For example, stored flags 0x3 become
    // 0x10003. A read failure skips both writes.
    int rc = kmobj::readSetting(PropOwner::BackupSet, repSetId, setting::kFLROptionFlags, flags, t);
    if (rc == 0)
        rc = kmobj::setProp(PropOwner::BackupSet, repSetId, setting::kFLROptionFlags,
                            static_cast<long long>(static_cast<unsigned long>(flags) | kDDRBit), t);
    // The association is written only after the flag write succeeded.
    if (rc == 0)
        rc = kmobj::setProp(PropOwner::BackupSet, repSetId, setting::kDDRSnapEngineAssociation, 1LL, t);
    // Only the local transaction is committed or rolled back here. A caller's transaction,
    // including any write already made in it, is left for the caller to finish.
    if (t == &own) {
        if (rc == 0)
            rc = own.commitTran(false);
        else
            own.rollbackTran();
    }
    return rc;
}

// Sets the message id and appends the subclient id to the message as decimal text.
void fail(EvMessageContainer& message, int messageId, int subclientId)
{
    message.SetMessageID(messageId, true);
    const std::string id = std::to_string(subclientId);
    message << id.c_str();
}

}  // namespace

// The id of the source set's replication set is read as a number from the backup set's kFLRRepSet
// property.
int FsBackupSet::getFLRrepSetId(unsigned long& repSetId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::BackupSet, getBackupSetId(), setting::kFLRRepSet, repSetId, tran);
}

// Like the other FileReplicationBackupSet getters, this reads as of the set's reference time, and
// the output stays untouched on a nonzero code.
int FileReplicationBackupSet::getDestinationHostId(int& clientId, void* tran)
{
    return setNumber(*this, setting::kFLRDestinationHost, clientId, tran);
}

int FileReplicationBackupSet::isBackupConsistencyPoint(bool& on, void* tran)
{
    return setSwitch(*this, setting::kFLRConsistencyPoint, on, tran);
}

int FileReplicationBackupSet::getReplicationOptionFlags(unsigned long& flags, void* tran)
{
    return setNumber(*this, setting::kFLROptionFlags, flags, tran);
}

int FileReplicationBackupSet::isOptCatalogDataFullSysRestore(bool& on, void* tran)
{
    return setSwitch(*this, setting::kFLRCatalogDataFullSysRestore, on, tran);
}

int FileReplicationBackupSet::isDDRSnapEngineAssociationValid(bool& valid, void* tran)
{
    return setSwitch(*this, setting::kDDRSnapEngineAssociation, valid, tran);
}

int FileReplicationSubClient::setPairState(int state, void* tran)
{
    // The pair state is written as a property of this subclient.
    return kmobj::writeSetting(PropOwner::Subclient, getSubclientId(), setting::kFLRPairState, state, tran);
}

int SubclientHelper::configRepsetForDDRSnapSubclient(int subclientId, EvMessageContainer& message, void* tran)
{
    unsigned long repSetId = 0;
    // The int id is sign-extended through long, so a negative id such as -1 becomes the largest
    // unsigned long.
    int rc = Subclient(static_cast<unsigned long>(static_cast<long>(subclientId))).getDDRRepSetId(repSetId, tran);
    // If the DDR replication set id cannot be found, the subclient is reported as missing.
    if (rc == KM_PROP_NOT_FOUND) {
        m_error = "The subclient does not exist";
        fail(message, kDDRNoSubclientMessage, subclientId);
        return rc;
    }
    // An id of 0 counts as no replication set. The code returns KM_PROP_NOT_FOUND even though the
    // read succeeded, but with a different message id than for a missing subclient.
    if (rc == 0 && repSetId == 0) {
        m_error = "The subclient has no DDR replication set";
        fail(message, kDDRNoRepsetMessage, subclientId);
        return KM_PROP_NOT_FOUND;
    }
    if (rc == 0) {
        // The replication set must exist as a backup set. Any other error from this check falls
        // through to the general handler below.
        rc = kmobj::entityExists(PropOwner::BackupSet, repSetId, tran);
        if (rc == KM_PROP_NOT_FOUND) {
            m_error = "The DDR replication set does not exist";
            fail(message, kDDRNoRepsetMessage, subclientId);
            return rc;
        }
    }
    // Reached only after every check passed.
    if (rc == 0)
        rc = markDDRConfigured(repSetId, tran);
    // This handles any remaining failure: from getDDRRepSetId (other than not found), from
    // entityExists, or from markDDRConfigured. KM_PROP_BAD_VALUE gets its own text; every other
    // code gets the database error string.
    if (rc != 0) {
        m_error = rc == KM_PROP_BAD_VALUE ? "A stored setting is not a number" : DBtable::getErrorStr(rc);
        fail(message, kDDRConfigFailedMessage, subclientId);
    }
    return rc;
}
