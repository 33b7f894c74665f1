// Documentum backup phases: which phases a Documentum subclient's selections
// let a job skip, and the instance settings the job needs.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JobIdColumns.h"

#include "objmodel/ApplicationId.h"
#include "objmodel/DocumentumSubclient.h"
#include "objmodel/InstanceTypes.h"

#include <list>
#include <string>

namespace {

const char* const kPhaseTag = "canSkipCurrentDocumentumPhase";
constexpr int kSqlDatabase = 2;
constexpr long long kArchiveLogAttribute = 0x4000000000000LL;

// The reads of one phase decision; each keeps the rule of the method: a
// failed selection read clears the flag, a failed content read sets it, a
// process text selects when it is not empty.
class PhaseReads {
public:
    PhaseReads(EvEvent& event, DocumentumSubclient& subclient, unsigned long subclientId, DBtran* tran)
        : m_event(event), m_subclient(subclient), m_subclientId(subclientId), m_tran(tran)
    {
    }

    using Selection = int (DocumentumSubclient::*)(bool&, void*);
    using Process = int (DocumentumSubclient::*)(std::string&, void*);
    using Content = int (DocumentumSubclient::*)(std::list<unsigned long>&, std::list<std::string>&,
                                                 std::list<std::string>&, void*);

    bool selection(Selection read, const char* error)
    {
        bool on = false;
        if ((m_subclient.*read)(on, m_tran) != 0) {
            m_event.Error(kPhaseTag, error, m_subclientId);
            return false;
        }
        return on;
    }

    bool process(Process read, const char* error)
    {
        std::string text;
        if ((m_subclient.*read)(text, m_tran) != 0)
            m_event.Error(kPhaseTag, error, m_subclientId);
        return !text.empty();
    }

    // Whether the content is present; a failed read is logged and the
    // content test alone decides.
    bool content(Content read, const char* error)
    {
        std::list<unsigned long> ids;
        std::list<std::string> entries;
        std::list<std::string> paths;
        if ((m_subclient.*read)(ids, entries, paths, m_tran) != 0)
            m_event.Error(kPhaseTag, error, m_subclientId);
        return !paths.empty();
    }

private:
    EvEvent& m_event;
    DocumentumSubclient& m_subclient;
    unsigned long m_subclientId;
    DBtran* m_tran;
};

const char* const kFTIError =
    "Error. Failed to check if FTI Backup is selected for Documentum Bkp subclient[%lu]. Skipping FTI..";
const char* const kFTIContentError = "Error. Failed to check FTI subclient content for Documentum  subclient[%lu]";
const char* const kDBError =
    "Error. Failed to check if DBBackup is selected for Documentum Bkp subclient[%lu]. Skipping FTI..";
const char* const kArchiveLogError =
    "Error. Failed to check if ArchiveLog Backup is selected for Documentum Bkp subclient[%lu]. ";
const char* const kControlFileError =
    "Error. Failed to check if Control File Backup is selected for Documentum Bkp subclient[%lu]. ";
const char* const kSpFileError = "Error. Failed to check if SP File Backup is selected for Documentum Bkp "
                                 "subclient[%lu]. Skipping Log file backup.. ";
const char* const kPreDbError =
    "Error. Failed to check if Pre DB Backup is selected for Documentum Bkp subclient[%lu]. Skipping Pre DB Bkp..";
const char* const kPostDbError =
    "Error. Failed to check if Post DB Backup is selected for Documentum Bkp subclient[%lu]. Skipping Post DB Bkp..";
const char* const kSAError =
    "Error. Failed to check if SA Backup is selected for Documentum Bkp subclient[%lu]. Skipping FTI..";
const char* const kPreSAError =
    "Error. Failed to check if Pre SA Backup is selected for Documentum Bkp subclient[%lu]. Skipping Pre SA Bkp..";
const char* const kPostSAError =
    "Error. Failed to check if Post SA Backup is selected for Documentum Bkp subclient[%lu]. Skipping Post SA Bkp..";
const char* const kSAContentError = "Error. Failed to check SA subclient content for Documentum  subclient[%lu]";

}  // namespace

bool JMAppMgr::canSkipCurrentDocumentumPhase(KMDocumentumBkpPhases phase, unsigned long subclientId, long long jobId,
                                             int, DBtran* tran)
{
    ApplicationId app(kLocalZorbit, subclientId);
    if (app.getApplicationId(nullptr) != 0 || !app.getSubclient(nullptr))
        return false;
    const int phaseNo = static_cast<int>(phase);
    const long subclientNo = static_cast<long>(subclientId);
    m_event.DebugJob(2, kPhaseTag, jobId, "Checking if phase no [%d] can be skipped for documentum subclientID [%ld]",
                     phaseNo, subclientNo);

    DocumentumSubclient subclient(subclientId);
    PhaseReads read(m_event, subclient, subclientId, tran);
    // The database type of the subclient's instance, with its log lines;
    // true when it is a SQL database (the phase is then not selected).
    auto sqlDatabase = [&](bool logChecks) {
        Instance* instance = app.getInstance(nullptr);
        const unsigned long instanceId = instance ? instance->getInstanceId() : 0;
        if (logChecks)
            m_event.DebugJob(2, kPhaseTag, jobId, "Checking DB backup phase for instance [%ld]",
                             static_cast<long>(instanceId));
        const int type = getDocumentumDataBaseType(instanceId, jobId, nullptr);
        if (type == kSqlDatabase) {
            m_event.DebugJob(2, kPhaseTag, jobId,
                             "Phase no [%d] skipped for documentum subclientID [%ld] with DBType SQL", phaseNo,
                             subclientNo);
            return true;
        }
        if (logChecks)
            m_event.DebugJob(2, kPhaseTag, jobId, "Checking DB backup phase for instance [%ld] for DB type [%d]",
                             static_cast<long>(instanceId), type);
        return false;
    };

    bool selected = true;
    switch (phaseNo) {
    case 2:
    case 13:
        selected = read.selection(&DocumentumSubclient::getBackupSA, kSAError) ||
                   read.selection(&DocumentumSubclient::getBackupFTI, kFTIError);
        break;
    case 3:
        selected = read.selection(&DocumentumSubclient::getBackupFTI, kFTIError) &&
                   read.content(&DocumentumSubclient::getFTIList, kFTIContentError);
        break;
    case 4:
        selected = read.selection(&DocumentumSubclient::getBackupDB, kDBError) &&
                   read.process(&DocumentumSubclient::getPreDbBkpProcess, kPreDbError);
        break;
    case 5:
        selected = !sqlDatabase(true) && read.selection(&DocumentumSubclient::getBackupDB, kDBError);
        break;
    case 6:
        selected = !sqlDatabase(false) &&
                   (read.selection(&DocumentumSubclient::getBackupArchiveLog, kArchiveLogError) ||
                    read.selection(&DocumentumSubclient::getControlFileBackup, kControlFileError) ||
                    read.selection(&DocumentumSubclient::getSpFileBackup, kSpFileError));
        break;
    case 7:
        selected = read.selection(&DocumentumSubclient::getBackupDB, kDBError) &&
                   read.process(&DocumentumSubclient::getPostDbBkpProcess, kPostDbError);
        break;
    case 8:
        selected = read.selection(&DocumentumSubclient::getBackupSA, kSAError) &&
                   read.process(&DocumentumSubclient::getPreSABkpProcess, kPreSAError);
        break;
    case 9:
    case 10:
        selected = read.selection(&DocumentumSubclient::getBackupSA, kSAError) &&
                   read.content(&DocumentumSubclient::getSAList, kSAContentError);
        break;
    case 11:
        selected = read.selection(&DocumentumSubclient::getBackupSA, kSAError) &&
                   read.process(&DocumentumSubclient::getPostSABkpProcess, kPostSAError);
        break;
    case 12:
        selected = (read.selection(&DocumentumSubclient::getBackupFTI, kFTIError) &&
                    read.content(&DocumentumSubclient::getFTIList, kFTIContentError)) ||
                   (read.selection(&DocumentumSubclient::getBackupSA, kSAError) &&
                    read.content(&DocumentumSubclient::getSAList, kSAContentError));
        break;
    default:
        break;
    }
    if (!selected)
        m_event.DebugJob(2, kPhaseTag, jobId, "Phase no [%d] skipped for documentum subclientID [%ld]", phaseNo,
                         subclientNo);
    return !selected;
}

int JMAppMgr::getDocumentumDataBaseType(unsigned long instanceId, long long jobId, DBtran* tran)
{
    DocumentumInstance instance(instanceId);
    int type = 0;
    if (instance.getDbType(type, tran) != 0) {
        m_event.Error("getDocumentumDataBaseType", "Error. Failed to get Database type for Documentum");
        return -1;
    }
    m_event.DebugJob(2, "getDocumentumDataBaseType", jobId, "Checking DB type for instance [%lu] is [%d]", instanceId,
                     type);
    return type;
}

bool JMAppMgr::getDocumentumDBClient(int instanceId, long long jobId, std::string& clientName, int& clientId,
                                     DBtran* tran)
{
    DocumentumInstance instance(static_cast<unsigned long>(instanceId));
    clientId = 0;
    if (instance.getDbClientId(clientId, tran) != 0) {
        m_event.Error("getDocumentumDBClient", "Failed to get DB client for Documentum Instance [%d].", instanceId);
        clientId = 0;
        return false;
    }
    if (!getClientName(static_cast<unsigned long>(clientId), clientName, true)) {
        m_event.Error("getDocumentumDBClient", "Failed to get clientName for ID [%d].", clientId);
        return false;
    }
    return true;
}

bool JMAppMgr::setBkpAttributeForDocumentum(unsigned long subclientId, long long& attributes, DBtran* tran)
{
    ApplicationId app(kLocalZorbit, subclientId);
    if (app.getApplicationId(nullptr) != 0 || !app.getSubclient(nullptr))
        return false;
    DocumentumSubclient subclient(subclientId);
    bool archiveLog = true;
    if (subclient.getBackupArchiveLog(archiveLog, tran) != 0) {
        m_event.Error("setBkpAttributeForDocumentum", kArchiveLogError, subclientId);
        return false;
    }
    if (archiveLog)
        attributes |= kArchiveLogAttribute;
    return true;
}
