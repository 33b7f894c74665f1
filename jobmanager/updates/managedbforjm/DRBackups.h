#pragma once
// Types the DR backup operations take.
#include "platform/records/KMTypes.h"

#include <string>
#include <vector>

namespace drbackups {

// The live DR backups that started before a limit and are past a phase with
// an attempt of it that ended (1, 3 or 14): start-time limit, phase, phase.
constexpr const char* kPhaseCompletedWhere =
    "jobStartTime < %d AND opType = 11 AND currentPhase > %d \t\t\t\t\t\t\t\t"
    "AND EXISTS(SELECT 1 FROM JMAdminJobAttemptInfoTable \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "WHERE jobId = JMJobInfo.jobId AND zorbitId = JMJobInfo.zorbitId AND phaseNum = %d AND status IN(1, 3, 14)) ";

}  // namespace drbackups
