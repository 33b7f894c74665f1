#pragma once
// Agent-specific backup sets, built from the backup set id.
#include "objmodel/Entities.h"

class FsBackupSet : public BackupSet {
public:
    explicit FsBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~FsBackupSet() override = default;

    // The custom application the set backs up (1: MediTech; never set: 0).
    int getCustomApplicationType(int& type, void* tran);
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
};

class HadoopAppsBackupSet : public BackupSet {
public:
    explicit HadoopAppsBackupSet(unsigned long backupSetId) : BackupSet(backupSetId) {}
    ~HadoopAppsBackupSet() override = default;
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
