#pragma once
// The procedure wrappers the facades use. TM_GetAllJobOptionsSproc is read row
// by row; every other one is read whole with getXMLFromCursor.
#include "Db/KMDBWrappers.h"
#include "Db/Proc/AppGetBackupConfigNodes.h"
#include "Db/Proc/AppGetExchangeMemberClients.h"
#include "Db/Proc/AppGetIdxDbInfoForBSetReq.h"
#include "Db/Proc/AppGetVSMemberServers.h"
#include "Db/Proc/GetClientsForPackage.h"
#include "Db/Proc/JMGetJobDetails.h"
#include "Db/Proc/JMGetMAWithIndexCache.h"
#include "Db/Proc/JMGetReservedMAForJob.h"
#include "Db/Proc/JMIsDRIncrPossible.h"
#include "Db/Proc/JMPopulatePickedJobsInfo.h"
#include "Db/Proc/TM_GetAllJobOptions.h"
#include "Db/Proc/archGetValidAfilesForBkpJob.h"

using TM_GetAllJobOptionsSproc = SprocWrapper<TM_GetAllJobOptions, TM_GetAllJobOptions_t>;
using JMGetJobDetailsSproc = SprocWrapper<JMGetJobDetails, JMGetJobDetails_t>;
using JMGetReservedMAForJobSproc = SprocWrapper<JMGetReservedMAForJob, JMGetReservedMAForJob_t>;
using JMGetMAWithIndexCacheSproc = SprocWrapper<JMGetMAWithIndexCache, JMGetMAWithIndexCache_t>;
// Runs the procedure archGetValidAfilesForBkpJob.
using ArchGetValidAfilesForBkpJobSproc = SprocWrapper<ArchGetValidAfilesForBkpJob, ArchGetValidAfilesForBkpJob_t>;
using AppGetIdxDbInfoForBSetReqSproc = SprocWrapper<AppGetIdxDbInfoForBSetReq, AppGetIdxDbInfoForBSetReq_t>;
using JMPopulatePickedJobsInfoSproc = SprocWrapper<JMPopulatePickedJobsInfo, JMPopulatePickedJobsInfo_t>;
using AppGetVSMemberServersSproc = SprocWrapper<AppGetVSMemberServers, AppGetVSMemberServers_t>;
using AppGetExchangeMemberClientsSproc = SprocWrapper<AppGetExchangeMemberClients, AppGetExchangeMemberClients_t>;
using AppGetBackupConfigNodesSproc = SprocWrapper<AppGetBackupConfigNodes, AppGetBackupConfigNodes_t>;
using JMIsDRIncrPossibleSproc = SprocWrapper<JMIsDRIncrPossible, JMIsDRIncrPossible_t>;
using GetClientsForPackageSproc = SprocWrapper<GetClientsForPackage, GetClientsForPackage_t>;
