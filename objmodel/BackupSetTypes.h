#pragma once
// Agent-specific backup sets, built from the backup set id.
#include "objmodel/Entities.h"

class FsBackupSet : public BackupSet {
public:
    explicit FsBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~FsBackupSet() override = default;

    // The custom application the set backs up (1: MediTech; never set: 0).
    int getCustomApplicationType(int& type, void* tran);
    // The file-replication set the backup set feeds (never set: 0).
    int getFLRrepSetId(unsigned long& repSetId, void* tran);
};

class WinFSLarkspanBackupSet : public FsBackupSet {
public:
    explicit WinFSLarkspanBackupSet(unsigned long backupSetId) : FsBackupSet(backupSetId) {}
    ~WinFSLarkspanBackupSet() override = default;

    int isILMClass(bool& ilm, void* tran);
};

class VirtualServerBackupSet : public FsBackupSet {
public:
    explicit VirtualServerBackupSet(unsigned long backupSetId) : FsBackupSet(backupSetId) {}
    ~VirtualServerBackupSet() override = default;

    // Whether the backup set discovers its hypervisor hosts by itself (never
    // set: false). KM_PROP_NOT_FOUND, flag untouched: no such backup set.
    int isESXAutoDiscover(bool& autoDiscover, void* tran);
};

class PostgreSQLBackupSet : public FsBackupSet {
public:
    explicit PostgreSQLBackupSet(unsigned long backupSetId) : FsBackupSet(backupSetId) {}
    ~PostgreSQLBackupSet() override = default;

    int isDefaultFSBackupSet(bool& isDefault, void* tran);
};

class FileReplicationBackupSet : public BackupSet {
public:
    explicit FileReplicationBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~FileReplicationBackupSet() override = default;

    // A replication set's settings (SnapshotSettingNames.h), as they stood
    // at its reference time (setRefTime; 0: now). Never set reads as 0 or
    // false; KM_PROP_NOT_FOUND: no such backup set; KM_PROP_BAD_VALUE: a
    // stored value that is no number. The output is written only on 0.
    // The destination client.
    int getDestinationHostId(int& clientId, void* tran);
    int isBackupConsistencyPoint(bool& on, void* tran);
    // The replication option word (0x40 recovery points allowed, 0x10000
    // DDR, 0x2000 with it DDR of the second kind, 0x80000 no snapshot).
    int getReplicationOptionFlags(unsigned long& flags, void* tran);
    int isOptCatalogDataFullSysRestore(bool& on, void* tran);
    int isDDRSnapEngineAssociationValid(bool& valid, void* tran);
};

class HadoopAppsBackupSet : public BackupSet {
public:
    explicit HadoopAppsBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~HadoopAppsBackupSet() override = default;

    // The Hadoop application the set protects (its "Hadoop App Type"
    // property): 0 with type; KM_PROP_NOT_FOUND when not recorded,
    // KM_PROP_BAD_VALUE when not a number, else the database code.
    int getHadoopAppType(int& type, void* tran);
};

class ExchangeMBoxBackupSet : public BackupSet {
public:
    explicit ExchangeMBoxBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~ExchangeMBoxBackupSet() override = default;
};

class ExchangeSinglexBackupSet : public ExchangeMBoxBackupSet {
public:
    explicit ExchangeSinglexBackupSet(unsigned long backupSetId) : ExchangeMBoxBackupSet(backupSetId) {}
    ~ExchangeSinglexBackupSet() override = default;

    // The kind of single-pass backup set; KM_PROP_NOT_FOUND when the set or
    // its kind is not recorded.
    int getBackupsetType(unsigned long& type, void* tran);
};
