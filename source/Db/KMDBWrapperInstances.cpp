// Every wrapper in use compiled in full, so that each one builds warning-free
// before any caller uses it.
#include "Db/KMDBWrapperInstances.h"

// Each query name appears twice, once in a CursorWrapper and once in a SprocWrapper, paired with
// its own _t row type; an explicit instantiation compiles every member of both, so a member that
// fails to build for one pair is reported here rather than at some later use. A new wrapper type
// needs both lines, with the same two arguments in the same order.
template class CursorWrapper<TM_GetAllJobOptions, TM_GetAllJobOptions_t>;
template class SprocWrapper<TM_GetAllJobOptions, TM_GetAllJobOptions_t>;
template class CursorWrapper<JMGetJobDetails, JMGetJobDetails_t>;
template class SprocWrapper<JMGetJobDetails, JMGetJobDetails_t>;
template class CursorWrapper<JMGetReservedMAForJob, JMGetReservedMAForJob_t>;
template class SprocWrapper<JMGetReservedMAForJob, JMGetReservedMAForJob_t>;
template class CursorWrapper<JMGetMAWithIndexCache, JMGetMAWithIndexCache_t>;
template class SprocWrapper<JMGetMAWithIndexCache, JMGetMAWithIndexCache_t>;
template class CursorWrapper<ArchGetValidAfilesForBkpJob, ArchGetValidAfilesForBkpJob_t>;
template class SprocWrapper<ArchGetValidAfilesForBkpJob, ArchGetValidAfilesForBkpJob_t>;
template class CursorWrapper<AppGetIdxDbInfoForBSetReq, AppGetIdxDbInfoForBSetReq_t>;
template class SprocWrapper<AppGetIdxDbInfoForBSetReq, AppGetIdxDbInfoForBSetReq_t>;
template class CursorWrapper<JMPopulatePickedJobsInfo, JMPopulatePickedJobsInfo_t>;
template class SprocWrapper<JMPopulatePickedJobsInfo, JMPopulatePickedJobsInfo_t>;
template class CursorWrapper<AppGetVSMemberServers, AppGetVSMemberServers_t>;
template class SprocWrapper<AppGetVSMemberServers, AppGetVSMemberServers_t>;
template class CursorWrapper<AppGetExchangeMemberClients, AppGetExchangeMemberClients_t>;
template class SprocWrapper<AppGetExchangeMemberClients, AppGetExchangeMemberClients_t>;
template class CursorWrapper<AppGetBackupConfigNodes, AppGetBackupConfigNodes_t>;
template class SprocWrapper<AppGetBackupConfigNodes, AppGetBackupConfigNodes_t>;
template class CursorWrapper<JMIsDRIncrPossible, JMIsDRIncrPossible_t>;
template class SprocWrapper<JMIsDRIncrPossible, JMIsDRIncrPossible_t>;
// The pairs follow no sorted order, so a new pair can go anywhere, but listing one pair twice
// would be a second explicit instantiation definition of the same class and would not compile.
template class CursorWrapper<GetClientsForPackage, GetClientsForPackage_t>;
template class SprocWrapper<GetClientsForPackage, GetClientsForPackage_t>;
