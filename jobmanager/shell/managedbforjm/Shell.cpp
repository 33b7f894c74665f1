// The database facade's shell (what its header declares itself) and the
// library's exported process-wide state.
// The constants come first so that the state below is built after them and
// destroyed before them.
#include "jobmanager/JMSharePointSqlConstants.h"

#include "jobmanager/KMManageDBForJM.h"

std::atomic<JMReadyStatus> g_JMReadyStatus{JMReadyStatus(1)};
std::atomic<unsigned int> g_JMprocessId{0};

EvEvent eventHandler;

KMManageDBForJM::KMManageDBForJM() = default;
KMManageDBForJM::~KMManageDBForJM() = default;
