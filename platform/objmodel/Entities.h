#pragma once
// The base classes of configuration entities. Each derives virtually from its
// caches and callback interfaces, so an object carries one property cache and
// one content cache however it is reached, and the most-derived class builds
// and destroys them once.
#include "platform/objmodel/Callbacks.h"
#include "platform/objmodel/ContentCache.h"
#include "platform/objmodel/PropertyCache.h"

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

private:
    unsigned long m_subclientId;
};

class SubclientConf : public Subclient, public virtual ApplBackupContent, public virtual ContentCallBack {
public:
    explicit SubclientConf(unsigned long subclientId) : Subclient(subclientId) {}
    ~SubclientConf() override = default;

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

private:
    unsigned long m_instanceId;
};

class KMApplicationType : public virtual ApplProperties, public virtual PropCallBack {
public:
    explicit KMApplicationType(unsigned long appTypeId) : m_appTypeId(appTypeId) {}
    ~KMApplicationType() override = default;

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
};
