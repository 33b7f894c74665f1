// The database facade's shell and the library's exported process-wide state.
// The constants come first so that the state below is built after them and
// destroyed before them.
#include "jobmanager/JMSharePointSqlConstants.h"

#include "jobmanager/KMManageDBForJM.h"

std::atomic<JMReadyStatus> g_JMReadyStatus{JMReadyStatus(1)};
std::atomic<unsigned int> g_JMprocessId{0};

std::atomic<long long> KMManageDBForJM::defaultZorbitId{0};
std::atomic<long long> KMManageDBForJM::defaultZorbitNumber{-1};

EvEvent eventHandler;

KMManageDBForJM::KMManageDBForJM() = default;
KMManageDBForJM::~KMManageDBForJM() = default;
