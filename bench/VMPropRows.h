#pragma once
// The virtual-machine property rows the virtualization benches run over:
// jobs 1..jobs, each with vms virtual machines (client ids 1..vms) of 50
// properties (the first 50 names), written straight into the table. Values
// are numbers; vmPseudoJobID is 0 (no per-VM job) and vmStatus 0.
#include "BenchDatabase.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"

#include <string>

namespace bench {

constexpr int kPropsPerVM = 50;

// The master rows of jobs first..last.
inline void addMasterRows(int first, int last)
{
    run("WITH RECURSIVE n(x) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(last) + ") INSERT INTO JMJobStats (jobId, zorbitId, status, opType) SELECT x, 2, 1, 4 FROM n");
}

// The rows of virtual machines firstVM..lastVM in jobs firstJob..lastJob,
// whose master rows exist.
inline void addVMProps(int firstJob, int lastJob, int firstVM, int lastVM)
{
    std::string names = "SELECT 0 AS bit, '" + std::string(jmvm::kPropertyNames[0]) + "' AS name";
    for (int b = 1; b < kPropsPerVM; ++b)
        names += " UNION ALL SELECT " + std::to_string(b) + ", '" + jmvm::kPropertyNames[b] + "'";
    run("WITH RECURSIVE j(x) AS (SELECT " + std::to_string(firstJob) + " UNION ALL SELECT x + 1 FROM j WHERE x < " +
        std::to_string(lastJob) + "), v(y) AS (SELECT " + std::to_string(firstVM) +
        " UNION ALL SELECT y + 1 FROM v WHERE y < " + std::to_string(lastVM) + "), p AS (" + names +
        ") INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId) "
        "SELECT x, 2, y, name, 2, CASE WHEN bit IN (8, 29) THEN '0' ELSE CAST(bit * 1000 + y AS TEXT) END, x "
        "FROM j, v, p");
}

// Every one of the 52 properties set (and marked), with values of virtual machine n.
inline void fillAllVMProperties(JMVMProp& vm, int n)
{
    vm.setVMHardwareVersion("vmx-19");
    vm.setVMTransportMode("hotadd");
    vm.setVMCBTStatus("Enabled");
    vm.setVMBackupType(n);
    vm.setVMSize(1ULL << 40);
    vm.setVMBackStartTime(1700000000UL);
    vm.setVMBackEndTime(1700000100UL);
    vm.setVMFailureReason("");
    vm.setVMStatus(n % 9);
    vm.setVMUsedSpace(1ULL << 39);
    vm.setVMOperatingSystem("Linux");
    vm.setVMStubStatus(0);
    vm.setVMGUID("4211-aaaa-bbbb");
    vm.setVMAgent("VSA");
    vm.setVMPoweredOffSince(0);
    vm.setVMHost("esx1.corp");
    vm.setToolsVersion("12.1");
    vm.setVMGuestSize(1ULL << 35);
    vm.setIsArchivedByCurrentJob(false);
    vm.setIsPoweredOffByCurrentJob(false);
    vm.setIsGuestSizeValid(true);
    vm.setDestinationVM("");
    vm.setRestoredSize(0);
    vm.setPowerStatus(1);
    vm.setSyncStatus(App::VSAReplicationStatus(0));
    vm.setLastSyncedBkpJob(0);
    vm.setApplJobDetails("");
    vm.setInstanceSize("m5.large");
    vm.setHostVersion("8.0");
    vm.setPseudoVMJobId(0);
    vm.setDatastore("ds1");
    vm.setApplAwareWorkflowJobId(0);
    vm.setESXProxy("proxy1");
    vm.setHostCPUSockets(2);
    vm.setTotalFiles(100000);
    vm.setSuccessfulCIedFiles(0);
    vm.setFailedCIedFiles(0);
    vm.setDestinationVendor(0);
    vm.setPercentCompleted(100);
    vm.setVmSourceBkpJobId(0);
    vm.setArchFileId(n);
    vm.setAppId(900);
    vm.setAppGuid("app-guid");
    vm.setBackupSetGuid("set-guid");
    vm.setCreateSnapshotDuration(12);
    vm.setDeleteSnapshotDuration(3);
    vm.setSnapshotSize(1ULL << 30);
    vm.setBkpLevel(2);
    vm.setLastSuccessfulBackupTime(1699990000);
    vm.setCurrentThroughput(120.5f);
    vm.setAverageThroughput(98.25f);
    vm.setBackupErrorFlags(0);
}

inline void addVMPropRows(int jobs, int vms)
{
    addMasterRows(1, jobs);
    addVMProps(1, jobs, 1, vms);
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace bench
