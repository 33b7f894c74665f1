#pragma once
// The tagged-message classes the job manager handles. Each is a
// WXMessageBase made with its namespace and message numbers; all fields live
// in the base, so a class adds no data member and no virtual operation.
//
// Our own numbers, for classes that only arrive inside other messages or
// from platform calls and are never created by number elsewhere: namespaces
// KMInstallManager (90) and BlockReplication (91), and the message numbers
// 901 and up in JobManager, NAS, TMMsg and App, and 1 and up in those two namespaces.
#include "platform/msg/WXMessageBase.h"

#define WX_MESSAGE_CLASS(NS, NS_NUMBER, CLASS, MSG_NUMBER)                   \
    class CLASS : public WXMessageBase {                                     \
    public:                                                                  \
        CLASS() : WXMessageBase(NS_NUMBER, MSG_NUMBER, #NS "::" #CLASS) {}   \
    };                                                                       \
    static_assert(sizeof(CLASS) == sizeof(WXMessageBase), #CLASS " adds no data member")

namespace JobManager {
WX_MESSAGE_CLASS(JobManager, 21, AdminJobDetailsXml, 66);
WX_MESSAGE_CLASS(JobManager, 21, ArchCopyInfo, 132);
WX_MESSAGE_CLASS(JobManager, 21, BkpJobDetailsXml, 117);
WX_MESSAGE_CLASS(JobManager, 21, ClientPackageReqList, 268);
WX_MESSAGE_CLASS(JobManager, 21, ClientPackageReqNode, 271);
WX_MESSAGE_CLASS(JobManager, 21, DiasterRecoverDbs, 56);
WX_MESSAGE_CLASS(JobManager, 21, Error, 147);
WX_MESSAGE_CLASS(JobManager, 21, ExchDbJobInfo, 130);
WX_MESSAGE_CLASS(JobManager, 21, GenericResp, 0);
WX_MESSAGE_CLASS(JobManager, 21, GetFailedVMsReq, 28);
WX_MESSAGE_CLASS(JobManager, 21, IdxSrvrInfo, 191);
WX_MESSAGE_CLASS(JobManager, 21, InstallUpdateClientStatus, 158);
WX_MESSAGE_CLASS(JobManager, 21, JMFerlinUpdateStatus, 32);
WX_MESSAGE_CLASS(JobManager, 21, JobInfoResp, 148);
WX_MESSAGE_CLASS(JobManager, 21, MAWithTheIndexCacheResp, 177);
WX_MESSAGE_CLASS(JobManager, 21, MemberClient, 31);
WX_MESSAGE_CLASS(JobManager, 21, MemberClients, 103);
WX_MESSAGE_CLASS(JobManager, 21, RefCopyJobStats, 153);
WX_MESSAGE_CLASS(JobManager, 21, RefCopySourceJob, 901);
WX_MESSAGE_CLASS(JobManager, 21, RefCopySourceSubClientStats, 902);
WX_MESSAGE_CLASS(JobManager, 21, RunningJobInfo, 38);
WX_MESSAGE_CLASS(JobManager, 21, SubClientJobInfoResp, 119);
WX_MESSAGE_CLASS(JobManager, 21, VMUpdateInfo, 27);
WX_MESSAGE_CLASS(JobManager, 21, VMUpdateInfoReq, 121);
WX_MESSAGE_CLASS(JobManager, 21, VMUpdateInfoResp, 169);
// The statistics documents and the snapshot and backup-copy queries.
WX_MESSAGE_CLASS(JobManager, 21, ExchDbStatusTab, 931);
WX_MESSAGE_CLASS(JobManager, 21, GetRefCopySrcSubclientStatsReq, 932);
WX_MESSAGE_CLASS(JobManager, 21, GetRefCopySrcSubclientStatsResp, 933);
WX_MESSAGE_CLASS(JobManager, 21, SetRefCopyScrSubclientStatsReq, 934);
WX_MESSAGE_CLASS(JobManager, 21, SetRefCopyScrSubclientStatsResp, 935);
WX_MESSAGE_CLASS(JobManager, 21, GetSnapJobInfoForBackupCpyResp, 936);
WX_MESSAGE_CLASS(JobManager, 21, GetLastIncrJobWithBackupCopyDoneResp, 937);
WX_MESSAGE_CLASS(JobManager, 21, GetNextCompletedJobsReq, 938);
WX_MESSAGE_CLASS(JobManager, 21, GetNextCompletedJobsResp, 939);
// One database a differential DR backup cannot build on: (1, 1) its name.
WX_MESSAGE_CLASS(JobManager, 21, DRDb, 940);
// The media agents of jobs: the running jobs that reserved a media agent
// (list 1 of RunningJobInfo) and the media agents a job reserved (list 1 of
// KmEntities::ClientEntity: client id 1, name 2).
WX_MESSAGE_CLASS(JobManager, 21, GetRunningJobsForMaResp, 961);
WX_MESSAGE_CLASS(JobManager, 21, ReservedMAForJobResp, 962);
// The virtual machines of a virtual-server job (platform/msg/VMReports.h).
WX_MESSAGE_CLASS(JobManager, 21, VMInfoReq, 981);
WX_MESSAGE_CLASS(JobManager, 21, VMInfoResp, 982);
WX_MESSAGE_CLASS(JobManager, 21, GetFailedVMsResp, 983);
// The foreign jobs available to a mining job ("Foregin" as the interface spells it).
WX_MESSAGE_CLASS(JobManager, 21, ForeginJobsReq, 970);
WX_MESSAGE_CLASS(JobManager, 21, ForeginJobsResp, 971);
WX_MESSAGE_CLASS(JobManager, 21, ForeginJob, 972);
}  // namespace JobManager

namespace App {
WX_MESSAGE_CLASS(App, 30, BackupConfigurationNodes, 1639);
WX_MESSAGE_CLASS(App, 30, DatabaseArchiveOptions, 437);
WX_MESSAGE_CLASS(App, 30, GetExchangeMemberClientsReq, 661);
WX_MESSAGE_CLASS(App, 30, GetIdxServerReq, 503);
WX_MESSAGE_CLASS(App, 30, GetIdxServerResp, 504);
WX_MESSAGE_CLASS(App, 30, GetRFCDetailsReq, 613);
WX_MESSAGE_CLASS(App, 30, GetRFCDetailsResp, 614);
WX_MESSAGE_CLASS(App, 30, GetVSAReplicationReq, 12);
WX_MESSAGE_CLASS(App, 30, GetVSAReplicationResp, 13);
WX_MESSAGE_CLASS(App, 30, GetVSMemberServersRequest, 385);
WX_MESSAGE_CLASS(App, 30, GetVSMemberServersResponse, 386);
WX_MESSAGE_CLASS(App, 30, IdxDBProperties, 502);
WX_MESSAGE_CLASS(App, 30, MemberServers, 255);
// One member server: (1, 1) its client, a KmEntities::GenericEntity.
WX_MESSAGE_CLASS(App, 30, MemberServer, 901);
WX_MESSAGE_CLASS(App, 30, SQLAvailabilityReplicas, 147);
// One replica of an availability group: (7, 10) its client, a KmEntities::ClientEntity.
WX_MESSAGE_CLASS(App, 30, SQLAvailabilityReplica, 902);
WX_MESSAGE_CLASS(App, 30, VSAReplicationInfo, 9);
}  // namespace App

namespace TMMsg {
WX_MESSAGE_CLASS(TMMsg, 12, BlockLevelOperation, 567);
WX_MESSAGE_CLASS(TMMsg, 12, EntityListResp, 47);
WX_MESSAGE_CLASS(TMMsg, 12, GetClientsForPackage, 277);
WX_MESSAGE_CLASS(TMMsg, 12, JobOption, 262);
// One entry of an entity list: 1 an id (a replication id in a job's VM list).
WX_MESSAGE_CLASS(TMMsg, 12, IdIdName, 901);
}  // namespace TMMsg

namespace KmEntities {
WX_MESSAGE_CLASS(KmEntities, 18, ClientEntity, 4);
// Any entity: (0, 0) its type (5 instance, 7 subclient), (11, 29) instance,
// (5, 11) subclient, (17, 47) client.
WX_MESSAGE_CLASS(KmEntities, 18, GenericEntity, 46);
WX_MESSAGE_CLASS(KmEntities, 18, StoragePolicyCopyEntity, 23);
WX_MESSAGE_CLASS(KmEntities, 18, StoragePolicyEntity, 19);
WX_MESSAGE_CLASS(KmEntities, 18, SubClientEntity, 10);
}  // namespace KmEntities

namespace Indexing {
WX_MESSAGE_CLASS(Indexing, 48, GetIndexingVersionReq, 66);
WX_MESSAGE_CLASS(Indexing, 48, GetIndexingVersionResp, 111);
WX_MESSAGE_CLASS(Indexing, 48, IndexingBackupRestartInformation, 149);
}  // namespace Indexing

namespace MediaManager {
WX_MESSAGE_CLASS(MediaManager, 10, ArchAgeJobsReq, 139);
WX_MESSAGE_CLASS(MediaManager, 10, ArchAgeJobsResp, 140);
}  // namespace MediaManager

namespace NAS {
WX_MESSAGE_CLASS(NAS, 55, NccMA_SnapJobOperationsReq, 14);
WX_MESSAGE_CLASS(NAS, 55, NccMA_SnapJobOperationsResp, 901);
}  // namespace NAS

namespace Ovu {
WX_MESSAGE_CLASS(Ovu, 22, GetNodesAssociatedForConfigurationPolicyResp, 490);
}  // namespace Ovu

namespace Common {
WX_MESSAGE_CLASS(Common, 20, EventMessage, 36);
}  // namespace Common

namespace EVGui {
WX_MESSAGE_CLASS(EVGui, 13, SharePointItem, 711);
}  // namespace EVGui

namespace KMInstallManager {
WX_MESSAGE_CLASS(KMInstallManager, 90, ClientsComposition, 1);
WX_MESSAGE_CLASS(KMInstallManager, 90, PackageInformation, 2);
}  // namespace KMInstallManager

namespace BlockReplication {
WX_MESSAGE_CLASS(BlockReplication, 91, BLRVMOpReq, 1);
}  // namespace BlockReplication
