/*
 * Declares per-agent subclient types as thin subclasses that only pass the subclient id down the
 * chain to Subclient. The Backpack family sits directly on Subclient and so has only the property
 * cache. The others sit on SubclientConf, which adds the content cache and the content callbacks.
 * No class here names a virtual base, so the most-derived class default-constructs the caches and
 * callback interfaces. Only MsExchangeSubclient adds a method, and only
 * ProxyHostSubclientConfiguration adds data.
 */
#pragma once
// Agent-specific subclients. Each is built on the caller's stack from the
// subclient (application) id; the virtual caches come first, then the chain of
// subclient bases, and an exception from a base undoes what was built.
#include "platform/objmodel/Entities.h"

// ---- on Subclient ----

class Backpack : public Subclient {
public:
    // Shared base of the Informix, Oracle and DB2 backpacks, each of which adds only its
    // constructor.
    explicit Backpack(unsigned long subclientId) : Subclient(subclientId) {}
    ~Backpack() override = default;
};

class InformixBackpack : public Backpack {
public:
    explicit InformixBackpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~InformixBackpack() override = default;
};

class OracleBackpack : public Backpack {
public:
    explicit OracleBackpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~OracleBackpack() override = default;
};

class DB2Backpack : public Backpack {
public:
    explicit DB2Backpack(unsigned long subclientId) : Backpack(subclientId) {}
    ~DB2Backpack() override = default;
};

// ---- on SubclientConf ----

class MsSqlSubclient : public SubclientConf {
public:
    // First link of a chain that ends in LotusNotesLKSubclient; the id travels up through every
    // link to Subclient.
    explicit MsSqlSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~MsSqlSubclient() override = default;
};

class MsExchangeSubclient : public MsSqlSubclient {
public:
    explicit MsExchangeSubclient(unsigned long subclientId) : MsSqlSubclient(subclientId) {}
    ~MsExchangeSubclient() override = default;
    // The subclient's own backup level (its "Exchange Backup Level"
    // property): 0 with level set; otherwise the property read's code and
    // level unchanged.
    int getBackupLevel(int& level, void* tran);
};

class MsXchg55MBoxLarkspanSubclient : public MsExchangeSubclient {
public:
    // Derives from MsExchangeSubclient, so both it and LotusNotesLKSubclient inherit
    // getBackupLevel.
    explicit MsXchg55MBoxLarkspanSubclient(unsigned long subclientId) : MsExchangeSubclient(subclientId) {}
    ~MsXchg55MBoxLarkspanSubclient() override = default;
};

class LotusNotesLKSubclient : public MsXchg55MBoxLarkspanSubclient {
public:
    explicit LotusNotesLKSubclient(unsigned long subclientId) : MsXchg55MBoxLarkspanSubclient(subclientId) {}
    ~LotusNotesLKSubclient() override = default;
};

class ImageWinFSSubclient : public SubclientConf {
public:
    explicit ImageWinFSSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~ImageWinFSSubclient() override = default;
};

class FileReplicationSubClient : public SubclientConf {
public:
    explicit FileReplicationSubClient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~FileReplicationSubClient() override = default;
};

class PostgreSQLSubclient : public SubclientConf {
public:
    explicit PostgreSQLSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~PostgreSQLSubclient() override = default;
};

class MySqlSubclient : public SubclientConf {
public:
    explicit MySqlSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~MySqlSubclient() override = default;
};

class CloudAppsSubclient : public SubclientConf {
public:
    // SalesforceSubclient derives from this class, just as LotusNotes6Subclient derives from
    // LotusNotesSubclient.
    explicit CloudAppsSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~CloudAppsSubclient() override = default;
};

class SalesforceSubclient : public CloudAppsSubclient {
public:
    explicit SalesforceSubclient(unsigned long subclientId) : CloudAppsSubclient(subclientId) {}
    ~SalesforceSubclient() override = default;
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
};

class VirtualServerSubclientConfiguration : public SubclientConf {
public:
    explicit VirtualServerSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~VirtualServerSubclientConfiguration() override = default;
};

// Keeps two content lists of its own besides the content cache.
class ProxyHostSubclientConfiguration : public SubclientConf {
public:
    explicit ProxyHostSubclientConfiguration(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~ProxyHostSubclientConfiguration() override = default;

    // Both lists are default-constructed and owned by the object, so the returned references stay
    // valid only while it lives.
    BackupContent& firstContent() { return m_firstContent; }
    BackupContent& secondContent() { return m_secondContent; }

private:
    // These lists are separate from the inherited content cache: initContentCallback fills that
    // cache, not these lists.
    BackupContent m_firstContent;
    BackupContent m_secondContent;
};
