#pragma once
// The base classes of configuration entities. Each derives virtually from its
// caches and callback interfaces, so an object carries one property cache and
// one content cache however it is reached, and the most-derived class builds
// and destroys them once.
#include "platform/objmodel/Callbacks.h"
#include "platform/objmodel/ContentCache.h"
#include "platform/objmodel/PropertyCache.h"
#include "platform/objmodel/KMTypes.h"

#include <string>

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
    // From the subclient's status bits: 0x4 uninstalled, 0x8 the default
    // subclient of its client and agent type. 100: no such subclient.
    int isUninstalled(bool& uninstalled, void* tran);
    int isDefaultSubclient(bool& isDefault, void* tran);

    // The subclient's name, from its configuration row (100: no row).
    int getSubclientName(std::string& name, void* tran);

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

    // ---- endpoint drive ----
    // The web server serving the subclient's client (its drive association);
    // KM_PROP_NOT_FOUND when the client has none.
    int getTeskWebServerUrl(std::string& url, void* tran);
    int getFirstJobIdForTesk(long long& jobId, void* tran);
    int setFirstJobIdForTesk(long long jobId, void* tran);
    // The last incremental job of that kind.
    int updateLastIncrTeskJobId(int kind, long long jobId, void* tran);

private:
    unsigned long m_subclientId;
};

class SubclientConf : public Subclient, public virtual ApplBackupContent, public virtual ContentCallBack {
public:
    explicit SubclientConf(unsigned long subclientId) : Subclient(subclientId) {}
    ~SubclientConf() override = default;

    // The first job of the subclient in turbo mode; 0 when none yet,
    // KM_PROP_NOT_FOUND: no such subclient.
    // Whether the subclient runs in turbo mode (never set: no).
    int isSubClientTurbo(bool& turbo, void* tran);
    int getFirstJobIdForTurbo(long long& jobId, void* tran);
    int setFirstJobIdForTurbo(long long jobId, void* tran);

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
    // The zorbit the backup set came from (0: none, the local one).
    int getOrigZBId(unsigned long& zorbitId, void* tran);

private:
    unsigned long m_backupSetId;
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

    // The instance's name: 0 with it, 100 when the instance has no row.
    int getInstanceName(std::string& name, void* tran);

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
