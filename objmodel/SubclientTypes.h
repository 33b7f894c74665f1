#pragma once
// Agent-specific subclients. Each is built on the caller's stack from the
// subclient (application) id; the virtual caches come first, then the chain of
// subclient bases, and an exception from a base undoes what was built.
#include "objmodel/Entities.h"

// ---- on Subclient ----

class Backpack : public Subclient {
public:
    explicit Backpack(unsigned long subclientId) : Subclient(subclientId) {}
    ~Backpack() override = default;
};

class InformixBackpack : public Backpack {
public:
    explicit InformixBackpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~InformixBackpack() override = default;

    int getIncrementalLevel(int& level, void* tran);
    // How the subclient backs up (the modes are the agent's).
    int getBackupMode(int& mode, void* tran);
};

class OracleBackpack : public Backpack {
public:
    explicit OracleBackpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~OracleBackpack() override = default;

    int getOnlineFull(bool& onlineFull, void* tran);
    // 2 is the SAP offline mode.
    int getBackupMode(int& mode, void* tran);
    // The util type: above 0 a non-RMAN util.
    int getBackupDevice(int& device, void* tran);
    // Kept as text (a number, or empty for none).
    int getSubclientType(std::string& type, void* tran);
    int getEnableTableBrowse(bool& enabled, void* tran);
    int getUseRmanForLogBackup(bool& useRman, void* tran);

    // Never set: false and plan 0.
    int isLogOnlySubclient(bool& on, void* tran);
    int getPlanID(int& planId, void* tran);
    // The archiving options (an App::DatabaseArchiveOptions text, its
    // "DB Archive Configuration Options" property); empty when none are set.
    // KM_PROP_NOT_FOUND: no such subclient.
    int getDBArchiveConfigOptionsXML(std::string& xml, void* tran);

    // Stream counts (objmodel/StreamSettingNames.h).
    int getDataBackupStreams(int& streams, void* tran);
    int getLogBackupStreams(int& streams, void* tran);

    // The cached properties in the order they came. An empty cache is first
    // loaded with the subclient's properties as they stood at its reference
    // time (setRefTime; 0: the current ones), every row of a name that has
    // several. 0 or the database code of that load.
    int getProperties(PropertiesList& list, void* tran = nullptr) override;
    // The RAC stream counts (type 117) are cached as OracleRACDBProperty.
    int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                              unsigned long long number) override;
};

class DB2Backpack : public Backpack {
public:
    explicit DB2Backpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~DB2Backpack() override = default;

    // Negative modes and types are invalid.
    int getBackupMode(int& mode, void* tran);
    int getBackupType(int& type, void* tran);
    int getBackupDataValue(int& value, void* tran);
    int getBackupArchiveLogValue(int& value, void* tran);
    int getEnableTableBrowse(bool& enabled, void* tran);

    // Stream counts (objmodel/StreamSettingNames.h).
    int getDataBackupStreams(int& streams, void* tran);
    int getLogBackupStreams(int& streams, void* tran);
};

// ---- on SubclientConf ----

class MsSqlSubclient : public SubclientConf {
public:
    explicit MsSqlSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~MsSqlSubclient() override = default;

    // The backup-conversion word: bit 0x1 converts the backup to a full.
    int getBkpCOnversion(unsigned long& word, void* tran);
    // 2 is a file-group subclient.
    int getSQLSubclientType(int& type, void* tran);

    // Stream counts (objmodel/StreamSettingNames.h).
    int getDataBkpStream(int& streams, void* tran);
    int getLogBkpStream(int& streams, void* tran);
};

class MsExchangeSubclient : public MsSqlSubclient {
public:
    explicit MsExchangeSubclient(unsigned long subclientId) : MsSqlSubclient(subclientId) {}
    // The flag is the platform's and not used here.
    MsExchangeSubclient(unsigned long subclientId, bool) : MsSqlSubclient(subclientId) {}
    ~MsExchangeSubclient() override = default;
    // Switches kept as subclient properties (never set: false).
    int isReferenceCopyPSTArchving(bool& on, void* tran);
    int GetUseSharePointAlternateAccessMethod(bool& on, void* tran);
    int isEnableFileBLOBStorageArchiving(bool& on, void* tran);
    // The subclient's own backup level (its "Exchange Backup Level"
    // property): 0 with level set; otherwise the property read's code and
    // level unchanged.
    int getBackupLevel(int& level, void* tran);
    // The streams of its backups (objmodel/StreamSettingNames.h).
    int getNumStreams(int& streams, void* tran);
    // Set on an archiving subclient after an agent upgrade, until its next
    // job ran with a new index (never set: false).
    int isUpgradeCheckPending(bool& pending, void* tran);
    int clearUpgradeCheckPending(void* tran);
};

class MsXchg55MBoxLarkspanSubclient : public MsExchangeSubclient {
public:
    explicit MsXchg55MBoxLarkspanSubclient(unsigned long subclientId) : MsExchangeSubclient(subclientId) {}
    ~MsXchg55MBoxLarkspanSubclient() override = default;
};

class LotusNotesLKSubclient : public MsXchg55MBoxLarkspanSubclient {
public:
    explicit LotusNotesLKSubclient(unsigned long subclientId) : MsXchg55MBoxLarkspanSubclient(subclientId) {}
    ~LotusNotesLKSubclient() override = default;

    int getBackupOptions(unsigned long& options, void* tran);
};

class ImageWinFSSubclient : public SubclientConf {
public:
    explicit ImageWinFSSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~ImageWinFSSubclient() override = default;

    int isSkipSnapshot(bool& skip, void* tran);
};

class FileReplicationSubClient : public SubclientConf {
public:
    explicit FileReplicationSubClient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~FileReplicationSubClient() override = default;

    // Records the state of the replication pair (the value is the agent's).
    // 0 or the database code; KM_PROP_NOT_FOUND: no such subclient.
    int setPairState(int state, void* tran);
};

class PostgreSQLSubclient : public SubclientConf {
public:
    explicit PostgreSQLSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~PostgreSQLSubclient() override = default;

    int isFSSubclient(bool& isFS, void* tran);

    // Stream counts (objmodel/StreamSettingNames.h).
    int getDataBackupStreams(int& streams, void* tran);
    int getLogBackupStreams(int& streams, void* tran);
};

class MySqlSubclient : public SubclientConf {
public:
    explicit MySqlSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~MySqlSubclient() override = default;

    // Never set: 0.
    int getUseProxyForBackup(int& on, void* tran);
    int getFailOverToProduction(int& on, void* tran);
};

class CloudAppsSubclient : public SubclientConf {
public:
    explicit CloudAppsSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~CloudAppsSubclient() override = default;
};

class SalesforceSubclient : public CloudAppsSubclient {
public:
    explicit SalesforceSubclient(unsigned long subclientId) : CloudAppsSubclient(subclientId) {}
    ~SalesforceSubclient() override = default;

    // Never set: false.
    int getBackupSFMetaData(bool& on, void* tran);
    int isSFMetaDataFullBackupDone(bool& done, void* tran);
    int setSFMetaDataFullBackupDone(bool done, void* tran);
};

class LotusNotesSubclient : public SubclientConf {
public:
    explicit LotusNotesSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~LotusNotesSubclient() override = default;
};

class LotusNotes6Subclient : public LotusNotesSubclient {
public:
    explicit LotusNotes6Subclient(unsigned long subclientId) : LotusNotesSubclient(subclientId) {}
    ~LotusNotes6Subclient() override = default;

    // Set on a transaction-log subclient after an agent upgrade, until every
    // sibling has been checked.
    int isUpgradeCheckPending(bool& pending, void* tran);
    int clearUpgradeCheckPending(void* tran);
};

// The backup view level of a virtual-server subclient (its agent mode); only
// the numbers mean anything here.
enum VirtualServerBackupViewLevelType : int {};

class VirtualServerSubclientConfiguration : public SubclientConf {
public:
    explicit VirtualServerSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~VirtualServerSubclientConfiguration() override = default;

    // The reference times of the subclient's virtual machines, as one blob
    // the agent reads back. KM_PROP_NOT_FOUND: no such subclient.
    int setVMRefTimesBlob(const std::string& blob, void* tran);
    // Never set: 0. KM_PROP_NOT_FOUND, level untouched: no such subclient.
    int getBackupViewLevel(VirtualServerBackupViewLevelType& level, void* tran);
    // Flags of a virtual-server subclient, kept as its properties (never
    // set: false): application-aware backup (the guests' VSS metadata is
    // collected) and a retention of its own that overrides the plan's.
    // KM_PROP_NOT_FOUND: no such subclient; KM_PROP_BAD_VALUE: a value that
    // is no number. flag is written only on 0.
    int isCollectVssMetaDataSet(bool& flag, void* tran);
    int isRetentionOverrideSet(bool& flag, void* tran);

    // The proxy client that runs the subclient's backups, as of the
    // reference time (setRefTime; 0: now); 0 when none is set.
    // KM_PROP_NOT_FOUND: no such subclient.
    int getPRoxyClient(unsigned long& clientId);
};

class SybaseSubclient : public SubclientConf {
public:
    explicit SybaseSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~SybaseSubclient() override = default;

    int getIsDumpBasedBackupEnabled(bool& enabled, void* tran);
};

// The subclient of a Windows file-system agent, with its own system-state
// option. ApplicationId::getSubclient
// hands out this class for that agent type.
class Win2KFsSubclientConfiguration : public SubclientConf {
public:
    explicit Win2KFsSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~Win2KFsSubclientConfiguration() override = default;

    int getSystemStateOption(bool& systemState, void* tran);
};

// The Windows file-system agent type, whose subclients are Win2KFsSubclientConfiguration.
constexpr unsigned long kWindowsFileSystemAppType = 33;

// Keeps two content lists of its own besides the content cache.
class ProxyHostSubclientConfiguration : public SubclientConf {
public:
    explicit ProxyHostSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~ProxyHostSubclientConfiguration() override = default;

    // The network host name of the proxy that runs the subclient's jobs (its
    // "Proxy Host"), as of the reference time (setRefTime; 0: now); empty
    // when none is set. KM_PROP_NOT_FOUND: no such subclient.
    int getProxyHost(std::string& host);

    BackupContent& firstContent() { return m_firstContent; }
    BackupContent& secondContent() { return m_secondContent; }

private:
    BackupContent m_firstContent;
    BackupContent m_secondContent;
};
