// Documentum subclients and instances, read from their property rows.
#include "objmodel/DocumentumSubclient.h"

#include "objmodel/ConfigProps.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/PropertyLists.h"
#include "platform/settings/KMGlobalParam.h"

using kmobj::PropOwner;
namespace exprop = kmobj::exprop;

namespace {

// Checks that the subclient exists and returns that code if it does not; only then is the flag
// property read into on.
int flag(unsigned long subclientId, const char* name, bool& on, void* tran)
{
    const int rc = kmobj::subclientExists(subclientId, tran);
    return rc != 0 ? rc : kmobj::getFlagProp(PropOwner::Subclient, subclientId, name, on, tran);
}

// Like flag, but a missing text property reads as an empty string with result 0.
int text(unsigned long subclientId, const char* name, std::string& value, void* tran)
{
    int rc = kmobj::subclientExists(subclientId, tran);
    if (rc != 0)
        return rc;
    // Read into a local, so value changes only on success.
    std::string read;
    rc = kmobj::getProp(PropOwner::Subclient, subclientId, name, read, tran);
    if (rc == KM_PROP_NOT_FOUND) {
        read.clear();
        rc = 0;
    }
    if (rc == 0)
        value = read;
    return rc;
}

// Appends to the three lists without emptying them. Every property row must be text: a non-text
// row ends the call with KM_PROP_BAD_VALUE, and the rows before it stay appended.
int content(unsigned long subclientId, const char* name, std::list<unsigned long>& ids,
            std::list<std::string>& entries, std::list<std::string>& paths, void* tran)
{
    int rc = kmobj::subclientExists(subclientId, tran);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    // Gets all rows stored under the property name for this subclient.
    rc = kmobj::getPropRows(PropOwner::Subclient, subclientId, name, rows, 0, tran);
    if (rc != 0)
        return rc;
    for (const kmobj::PropRow& row : rows) {
        if (row.type != kmobj::PROP_TYPE_TEXT)
            return KM_PROP_BAD_VALUE;
        // ids and entries get one element per row, so they stay aligned, while paths skips empty
        // values; for example, rows "a", "" and "b" give three entries but two paths.
        ids.push_back(static_cast<unsigned long>(row.id));
        entries.push_back(row.value);
        if (!row.value.empty())
            paths.push_back(row.value);
    }
    return 0;
}

// Instance numbers are read as long long and narrowed to int, and value is untouched unless the
// read returns 0. Unlike text, no missing-property code is turned into 0.
int documentumNumber(unsigned long instanceId, const char* name, int& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::getProp(PropOwner::Instance, instanceId, name, v, tran);
    if (rc == 0)
        value = static_cast<int>(v);
    return rc;
}

}  // namespace

int DocumentumSubclient::getBackupFTI(bool& on, void* tran)
{
    // The Documentum flag getters differ only in the property name, and all of them check the
    // subclient first.
    return flag(getSubclientId(), exprop::kDctmBackupFTI, on, tran);
}

int DocumentumSubclient::getBackupSA(bool& on, void* tran)
{
    return flag(getSubclientId(), exprop::kDctmBackupSA, on, tran);
}

int DocumentumSubclient::getBackupDB(bool& on, void* tran)
{
    return flag(getSubclientId(), exprop::kDctmBackupDB, on, tran);
}

int DocumentumSubclient::getBackupArchiveLog(bool& on, void* tran)
{
    return flag(getSubclientId(), exprop::kDctmBackupArchiveLog, on, tran);
}

int DocumentumSubclient::getControlFileBackup(bool& on, void* tran)
{
    return flag(getSubclientId(), exprop::kDctmControlFileBackup, on, tran);
}

int DocumentumSubclient::getSpFileBackup(bool& on, void* tran)
{
    return flag(getSubclientId(), exprop::kDctmSpFileBackup, on, tran);
}

int DocumentumSubclient::getPreDbBkpProcess(std::string& value, void* tran)
{
    // The pre- and post-process getters all read their texts this way; an unset one gives an empty
    // string.
    return text(getSubclientId(), exprop::kDctmPreDbProcess, value, tran);
}

int DocumentumSubclient::getPostDbBkpProcess(std::string& value, void* tran)
{
    return text(getSubclientId(), exprop::kDctmPostDbProcess, value, tran);
}

int DocumentumSubclient::getPreSABkpProcess(std::string& value, void* tran)
{
    return text(getSubclientId(), exprop::kDctmPreSAProcess, value, tran);
}

int DocumentumSubclient::getPostSABkpProcess(std::string& value, void* tran)
{
    return text(getSubclientId(), exprop::kDctmPostSAProcess, value, tran);
}

int DocumentumSubclient::getFTIList(std::list<unsigned long>& ids, std::list<std::string>& entries,
                                    std::list<std::string>& paths, void* tran)
{
    // Reads the content list under kDctmFTIContent; the lists are appended to, so callers pass
    // empty ones to get a fresh result.
    return content(getSubclientId(), exprop::kDctmFTIContent, ids, entries, paths, tran);
}

int DocumentumSubclient::getSAList(std::list<unsigned long>& ids, std::list<std::string>& entries,
                                   std::list<std::string>& paths, void* tran)
{
    return content(getSubclientId(), exprop::kDctmSAContent, ids, entries, paths, tran);
}

int DocumentumInstance::getDbType(int& type, void* tran)
{
    // Read from the instance's properties rather than the subclient's, with no existence check.
    return documentumNumber(getInstanceId(), exprop::kDctmDbType, type, tran);
}

int DocumentumInstance::getDbClientId(int& clientId, void* tran)
{
    return documentumNumber(getInstanceId(), exprop::kDctmDbClientId, clientId, tran);
}
