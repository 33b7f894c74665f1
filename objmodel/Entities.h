#pragma once
// The base classes of configuration entities. Each derives virtually from its
// caches and callback interfaces, so an object carries one property cache and
// one content cache however it is reached, and the most-derived class builds
// and destroys them once.
#include "objmodel/Callbacks.h"
#include "objmodel/ContentCache.h"
#include "objmodel/KMDate.h"
#include "objmodel/PropertyCache.h"
#include "platform/msg/AppEnums.h"
#include "platform/records/KMTypes.h"

#include <list>
#include <map>
#include <string>

class KMDate;
#include <vector>

class Subclient : public virtual ApplProperties, public virtual PropCallBack {
public:
    explicit Subclient(unsigned long subclientId) : m_subclientId(subclientId) {}
    ~Subclient() override = default;

    virtual int initAll(void* tran) { return 0; }
    virtual void resetAll() {}

    int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                              unsigned long long number) override
    {
        return ApplProperties::addToPropCache(name, static_cast<unsigned int>(type), value,
                                              static_cast<unsigned int>(number));
    }
    int getPropertiesCallbackUpdate(const char* name, unsigned long long type, const char* value,
                                    unsigned long long number, bool flag) override
    {
        return ApplProperties::updatePropCache(new ApplProperty(name, static_cast<unsigned int>(type), value,
                                                                static_cast<unsigned int>(number)));
    }

    unsigned long getSubclientId() const { return m_subclientId; }

    // 0 when the subclient has its configuration row, KM_PROP_NOT_FOUND
    // when not, else the database code.
    int lookup(void* tran);
    // The most streams its backups may use, and its snapshot backups to
    // tape (objmodel/StreamSettingNames.h: not configured is
    // KM_PROP_NOT_FOUND, streams untouched).
    int getMaxNumberOfStreams(int& streams, void* tran);
    int getMaxNumberOfStreamsForSnapBkup(int& streams, void* tran);

    // Whether the subclient's dynamic-priority data is computed: its
    // "Compute Dynamic Priority" property, "1" or "0". 0 or a database code.
    virtual int setComputeDynamicPrioritySet(bool compute, void* tran);

    // ---- backup bookkeeping, kept as subclient properties ----
    // A value never set reads as 0; KM_PROP_NOT_FOUND: no such subclient.
    int getTurboReferenceTime(long& time, int type, void* tran);
    // 0 with the reason when the reference time of that type is to be removed
    // after the current job; KM_PROP_NOT_FOUND when no removal is pending.
    int isRemoveBackupTimeAfterCurrentJob(int type, KMClearReason& reason, void* tran);
    // Drops that marker; 0 also when there was none.
    int clearRemoveBackupTimeAfterCurrentJob(int type, void* tran);
    int setLastBackupStartTime(int time, void* tran);
    // The time of the last backup; KM_PROP_NOT_FOUND: no such subclient.
    int setLastBackupTime(int time, void* tran);
    // A backup copy still due after a synthetic full (never set: false).
    // KM_PROP_NOT_FOUND: no such subclient.
    int isBkpCopyPendingAfterSynthFull(bool& pending, void* tran);
    int setBkpCopyPendingAfterSynthFull(bool pending, void* tran);
    // Dynamic phase percentages and timings, one text per kind of job (the
    // operation and sub-operation types, the level and three flags): the
    // percentages stored as numbers joined by commas. KM_PROP_NOT_FOUND when
    // none is stored for that kind (text untouched) or no such subclient.
    int getDynamicPhasePercentage(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                                  int flag3, std::string& percentages, void* tran);
    int getDynamicPhaseTimings(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                               int flag3, std::string& timings, void* tran);
    int setDynamicPhasePercentage(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                                  int flag3, std::vector<int>& percentages, void* tran);
    // From the subclient's status bits: 0x4 uninstalled, 0x8 the default
    // subclient of its client and agent type. 100: no such subclient.
    int isUninstalled(bool& uninstalled, void* tran);
    int isDefaultSubclient(bool& isDefault, void* tran);

    // The subclient's name, from its configuration row (100: no row).
    int getSubclientName(std::string& name, void* tran);
    // Deduplication-database backup: whether the subclient backs up a
    // deduplication database (never set: false), and the storage-policy copy
    // that backup goes to (never set: 0, none). KM_PROP_NOT_FOUND: no such
    // subclient.
    int getDDBbackupFlag(bool& flag, void* tran);
    int getDDBBackupCopy(int& copyId, void* tran);
    // The subclient's GUID, from its configuration row: 0 with the text (its
    // part up to the first NUL), 100 when there is no row, else the code.
    int getGUIDStr(std::string& guid, void* tran);
    // The subclient's content of that type, in content order, into content
    // (emptied first): 0, also when there is none, or the database code.
    int getFiles(unsigned int contentType, BackupContent& content, void* tran);

    // ---- cycle flags, kept as subclient properties ----
    // A value never set reads as 0 (off); every call answers
    // KM_PROP_NOT_FOUND for a subclient that has no configuration row.
    // Verify synthetic full: on while the value is greater than 0.
    virtual int getVerifySyntheticFull(long& value, void* tran);
    virtual int setVerifySyntheticFull(void* tran);
    virtual int clearVerifySyntheticFull(void* tran);
    // Pending while the current "SynthFullFinishPending" value is "1".
    virtual int isSynthFullFinishPending(bool& pending, void* tran);
    virtual int setSynthFullFinishPending(bool pending, void* tran);
    int isForceDifferentialOnNextBackup(bool& force, void* tran);
    int setForceDifferentialOnNextBackup(bool force, void* tran);
    int getCurrentCycleType(unsigned long& type, void* tran);
    int setCurrentCycleType(unsigned long type, void* tran);
    int getUseIncremental(unsigned long& value, void* tran);
    int getFastIncrementalForCycle(bool& on, void* tran);
    int setFastIncrementalForCycle(bool on, void* tran);
    int getIsFastIncrementalEnabled(bool& on, void* tran);
    int setIsFastIncrementalEnabled(bool on, void* tran);
    int isReferenceCopySubclient(bool& refCopy, void* tran);
    int isRefCopyFirstBackupDone(bool& done, void* tran);

    // ---- agent settings (objmodel/AgentProps.h: a setting never
    // set reads as its default; KM_PROP_NOT_FOUND: no such subclient) ----
    // Deleted but kept in the configuration: status bit 0x2 of its row (100: no row).
    int isDeleted(bool& deleted, void* tran);
    int isLogCommandLineSubclient(bool& logCommandLine, void* tran);
    // The backup reference time of that type (1 full); never set reads as 0.
    int getBackupTime(int type, BackupRefTime& time, void* tran);

    // ---- endpoint drive ----
    // The web server serving the subclient's client (its drive association);
    // KM_PROP_NOT_FOUND when the client has none.
    int getTeskWebServerUrl(std::string& url, void* tran);
    int getFirstJobIdForTesk(long long& jobId, void* tran);
    int setFirstJobIdForTesk(long long jobId, void* tran);
    // The last incremental job of that kind.
    int updateLastIncrTeskJobId(int kind, long long jobId, void* tran);

    // ---- agent settings (names in AgentSettingNames.h): a subclient
    // without a row is KM_PROP_NOT_FOUND; a value never set reads as
    // false or empty ----
    int getIsNASShareContents(bool& on, void* tran);
    int getIsNASShareFasterSnapScan(bool& on, void* tran);
    int getNASShareMountOptions(std::string& options, void* tran);
    int getRetainItemsOnSourceIndefinitely(bool& on, void* tran);
    int getArchiveRetentionMode(bool& on, void* tran);

    // ---- snapshot, proxy, RMAN and DDR settings (names in
    // SnapshotSettingNames.h), read as they stood at the reference time
    // (setRefTime; 0: now); as the agent settings above ----
    int getSnapEngine(unsigned long& engine, void* tran);
    int getEnableSnapBackups(bool& enabled, void* tran);
    int getIsNetAppSnapToTapeProxyEnabled(bool& enabled, void* tran);
    // Proxy client ids; 0 when none is configured.
    int getNetAppSnapToTapeProxyToUse(unsigned long& clientId, void* tran);
    int getSnapCopyToTapeProxyToUse(unsigned long& clientId, void* tran);
    int getSnapCopyToTapeUseSource(bool& useSource, void* tran);
    int getRmanSnapToTapeEnabled(bool& enabled, void* tran);
    // The DDR replication set the subclient is tied to; 0: none.
    int getDDRRepSetId(unsigned long& repSetId, void* tran);

    // The text of a getter's result code.
    static std::string getErrorString(int code);

    // ---- block-level backup and replication (objmodel/StoragePropNames.h;
    // never set reads as 0, false or empty; KM_PROP_NOT_FOUND: no such
    // subclient; KM_PROP_BAD_VALUE: a stored number that is not one) ----
    int getUseBlockLevelBackup(unsigned long& value, void* tran);
    int isBlockLevelBackupOptimizeRecovery(bool& on, void* tran);
    int isBlockLevelReplicationSC(bool& isBLR, void* tran);
    int getParentSubclientIdForBLRSC(int& parentId, void* tran);
    // Volume key to parent volume subclient, emptied first.
    int getParentVolumeSubclientMapBLRSC(std::map<std::string, int>& volumes, void* tran);
    int setSynthFullYetToRunForBLR(void* tran);
    int getSynthFullYetToRunForBLR(int& value, void* tran);
    int removeSynthFullYetToRunForBLR(void* tran);
    int getListOfVolumesWithMissingExtents(std::string& list, void* tran);
    int setListOfVolumesWithMissingExtents(const std::string& list, void* tran);

    // ---- indexing (objmodel/StoragePropNames.h; never set reads as 0;
    // KM_PROP_NOT_FOUND: no such subclient; KM_PROP_BAD_VALUE: not a number) ----
    int getArchivalCycleNum(unsigned long& number, void* tran);
    int setArchivalCycleNum(unsigned long number, void* tran);
    // Reads and moves the number on in one unit (the caller's transaction or one of its own).
    int incrementArchivalCycleNum(void* tran);
    int getNewIndexCycle(unsigned long& number, void* tran);
    int getLastNewIndexCreatedYear(int& year, void* tran);
    int setLastNewIndexCreatedYear(int year, void* tran);
    int getLastNewIndexCreatedTime(long& time, void* tran);
    int setLastNewIndexCreatedTime(long time, void* tran);
    // The subclient's content-indexing cloud.
    int getFastContentIndexId(unsigned long& cloudId, void* tran);
    int getAdvancedIndexingStatus(App::Indexingstatus& status, void* tran);
    int getLastJobWithIncompleteLargeFiles(long long& jobId, void* tran);
    int getLastJobWhenIndexWasQueried(long long& jobId, void* tran);
    int setLastJobWhenIndexWasQueried(long long jobId, void* tran);
    // The subclient's data-classification plan; the two further numbers are
    // not kept here and read as 0.
    int getDCPlanID(int& planId, int& x, int& y, void* tran);

    // ---- SharePoint ----
    // Whether the subclient holds SharePoint databases ("SharePoint DB").
    int isSPDB(bool& isDB, void* tran);
    // The time the list reads below look at (0, the default: now).
    void setRefTime(const KMDate& time);
    long long getRefTime() const { return m_refTime; }

private:
    unsigned long m_subclientId;
    long long m_refTime = 0;
};

class SubclientConf : public Subclient, public virtual ApplBackupContent, public virtual ContentCallBack {
public:
    explicit SubclientConf(unsigned long subclientId) : Subclient(subclientId) {}
    ~SubclientConf() override = default;

    // The first job of the subclient in turbo mode; 0 when none yet,
    // KM_PROP_NOT_FOUND: no such subclient.
    // Whether the subclient runs in turbo mode (never set: no).
    int isSubClientTurbo(bool& turbo, void* tran);
    // Whether it is an index subclient: the same turbo-mode setting.
    int isIndexSubClient(bool& index, void* tran = nullptr);
    int getFirstJobIdForTurbo(long long& jobId, void* tran);
    int setFirstJobIdForTurbo(long long jobId, void* tran);

    // The SharePoint content databases and content folders of an RBS
    // subclient, as they stood at its reference time (setRefTime). Appended
    // in the order they were added; none: 0, nothing appended.
    int getSharepointContentDBName(std::list<std::string>& names, void* tran);
    int getSharepointContentDirectoryName(std::list<std::string>& names, void* tran);
    // The NAS catalogue switch of a file-system subclient of a NAS client
    // (never set: false) and its NAS reference time.
    int isUseNASCataLogSet(bool& useCatalog, void* tran);
    int setNASSubclientReferenceTime(long referenceTime, void* tran);

    // ---- configuration flags (agent settings, as Subclient's) ----
    // The SRM data-collection option word (bit 0x1 collection on).
    int getSRMDataCollectionOptions(unsigned long& options, void* tran);
    // Mining: whether the subclient mines another, the subclient and client
    // it mines, and the proxy client it mines through (when it uses one).
    int isMiningSubclient(bool& mining, void* tran);
    int getMiningSubClient(int& subclientId, void* tran);
    int getMiningClient(int& clientId, void* tran);
    int isProxyClientForMining(bool& usesProxy, void* tran);
    int getMiningProxyClient(int& clientId, void* tran);
    // Whether the subclient backs up the system state; setSystemState turns it on.
    int isSystemState(bool& systemState, void* tran);
    int setSystemState(void* tran);
    int isSystemRecoverySubclient(bool& systemRecovery, void* tran);
    int getSRBootServerName(std::string& name, void* tran);
    int getSRBootServerDir(std::string& dir, void* tran);
    // The pre/post option word: which post commands the subclient runs
    // (0x1 after the scan, 0x2 after the backup, 0x10 after the log backup).
    int getPrePostOption(unsigned long& option, void* tran);
    // Single instancing of file-system subclients.
    virtual int isSingleInstanceEnabled(bool& enabled, void* tran);
    // Where a SharePoint subclient's content lives: the SQL client and the
    // name of its content database server, and the client of its RBS (BLOB
    // storage) content. KM_PROP_NOT_FOUND when not recorded (the output
    // untouched), KM_PROP_BAD_VALUE for an id that is not a number.
    int getSharepointSqlClientId(unsigned long& clientId, void* tran);
    int getSharepointContentDBServerName(std::string& name, void* tran);
    int getSharepointRBSClientId(unsigned long& clientId, void* tran);
    // The proxy client that runs the subclient's jobs (its "Proxy Client Id"),
    // as of the reference time (setRefTime; 0: now); 0 when none is set.
    // KM_PROP_NOT_FOUND: no such subclient; KM_PROP_BAD_VALUE: not a number.
    int getProxyClientId(unsigned long& clientId);

    int initContentCallback(unsigned long long id, const char* text) override
    {
        return ApplBackupContent::addToContentCache(static_cast<unsigned int>(id), text);
    }
    void SetCaseSensitive(bool on) override
    {
        if (on)
            setContentCaseSensitive();
        else
            setContentCaseInsensitive();
    }
};

class BackupSet : public virtual ApplProperties, public virtual PropCallBack {
public:
    explicit BackupSet(unsigned long backupSetId) : m_backupSetId(backupSetId) {}
    ~BackupSet() override = default;

    virtual int initAll(void* tran) { return 0; }

    int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                              unsigned long long number) override
    {
        return ApplProperties::addToPropCache(name, static_cast<unsigned int>(type), value,
                                              static_cast<unsigned int>(number));
    }

    unsigned long getBackupSetId() const { return m_backupSetId; }

    // From the backup set's row: 0 with the value, 100 when there is no row.
    int getBackupSetName(std::string& name, void* tran);
    int getGUIDStr(std::string& guid, void* tran);
    // The zorbit the backup set came from (0: none, the local one).
    int getOrigZBId(unsigned long& zorbitId, void* tran);

    // ---- agent settings (objmodel/AgentProps.h; KM_PROP_NOT_FOUND:
    // no such backup set) ----
    // Whether file-system backups honour the archive bit.
    virtual int isUseArchiveBit(bool& use, void* tran);
    int isDecompressData(bool& decompress, void* tran);
    int isOnDemandBackupset(bool& onDemand, void* tran);
    // Whether the backup set holds SharePoint databases, or a SharePoint site
    // collection: its current "SharePoint Database Backup Set" or "SharePoint
    // Site Collection Backup Set" property is a non-zero number (none: false).
    // 0 or the database code.
    int isSPDB(bool& isDB, void* tran);
    int isSPSiteCollection(bool& isSiteCollection, void* tran);
    // Whether it is an Office 365 SharePoint backup set (names in
    // AgentSettingNames.h; never set: false). KM_PROP_NOT_FOUND: no such set.
    int isSPOffice365(bool& on, void* tran);

    // The time the replication-set settings are read at (0, the default: now).
    void setRefTime(const KMDate& time) { m_refTime = time.toUnixTime(); }
    long long getRefTime() const { return m_refTime; }

private:
    unsigned long m_backupSetId;
    long long m_refTime = 0;
};

class Instance : public virtual ApplProperties,
                 public virtual PropCallBack,
                 public virtual ApplBackupContent,
                 public virtual ContentCallBack {
public:
    explicit Instance(unsigned long instanceId) : m_instanceId(instanceId) {}
    ~Instance() override = default;

    virtual int initAll(void* tran) { return initContent(tran, true, false); }
    // Loads the instance's content into its content cache. A plain instance
    // has no content source of its own: the cache is emptied and 0 returned;
    // agent instances that keep content override this.
    virtual int initContent(void* tran, bool all, bool reload)
    {
        clearContentCache();
        return 0;
    }

    int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                              unsigned long long number) override
    {
        return ApplProperties::addToPropCache(name, static_cast<unsigned int>(type), value,
                                              static_cast<unsigned int>(number));
    }
    int getPropertiesCallbackUpdate(const char* name, unsigned long long type, const char* value,
                                    unsigned long long number, bool flag) override
    {
        return ApplProperties::updatePropCache(new ApplProperty(name, static_cast<unsigned int>(type), value,
                                                                static_cast<unsigned int>(number)));
    }
    int initContentCallback(unsigned long long id, const char* text) override
    {
        return ApplBackupContent::addToContentCache(static_cast<unsigned int>(id), text);
    }
    void SetCaseSensitive(bool on) override
    {
        if (on)
            setContentCaseSensitive();
        else
            setContentCaseInsensitive();
    }

    unsigned long getInstanceId() const { return m_instanceId; }
    // 0 when the instance has its configuration row, KM_PROP_NOT_FOUND when
    // not, else the database code.
    int lookup(void* tran);

    // Its RMAN snap-to-tape switch (SnapshotSettingNames.h; never set:
    // off; KM_PROP_NOT_FOUND: no such instance).
    int getRmanSnapToTapeEnabled(bool& enabled, void* tran);

    // The instance's name: 0 with it, 100 when the instance has no row.
    int getInstanceName(std::string& name, void* tran);
    // Whether the instance stands for one virtual machine (its "Virtual
    // Machine Instance" property; never set: false). 0 or the database code.
    int isVMInstance(bool& isVM, void* tran = nullptr);

private:
    unsigned long m_instanceId;
};

class KMApplicationType : public virtual ApplProperties, public virtual PropCallBack {
public:
    explicit KMApplicationType(unsigned long appTypeId) : m_appTypeId(appTypeId) {}
    // The agent of that type on a client.
    KMApplicationType(unsigned long clientId, unsigned long appTypeId) : m_appTypeId(appTypeId), m_clientId(clientId) {}
    ~KMApplicationType() override = default;

    // The version of the client's agent (its "OVU Version" property);
    // KM_PROP_NOT_FOUND, version untouched, when it has none.
    int getOVUversion(unsigned long& version, void* tran);
    unsigned long getClientId() const { return m_clientId; }
    // Loads the current properties of the client's agent into the property
    // cache (replacing what it held). 0 or the database code.
    int initProperties(void* tran);

    virtual int initAll(void* tran) { return 0; }

    int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                              unsigned long long number) override
    {
        return ApplProperties::addToPropCache(name, static_cast<unsigned int>(type), value,
                                              static_cast<unsigned int>(number));
    }

    unsigned long getAppTypeId() const { return m_appTypeId; }

private:
    unsigned long m_appTypeId;
    unsigned long m_clientId = 0;
};
