// Zorbit-wide switches read from the global settings.
#include "jobmanager/JMAppMgr.h"

#include "platform/settings/KMGlobalParam.h"
#include "platform/settings/ResourceManagerParams.h"

#include <atomic>

namespace {

bool settingIsOn(const char* name)
{
    int value = 0;
    // A failed read and a zero value both mean off, so a missing setting is off.
    return KMGlobalParam().get(name, value, nullptr) == 0 && value != 0;
}

}  // namespace

bool JMAppMgr::getBackupsCanInterruptBackups() { return settingIsOn(RM_BACKUP_INTERRUPT_BACKUP); }

bool JMAppMgr::getRestoresCanInterruptOthers() { return settingIsOn(RM_RESTORE_INTERRUPT_OTHER_JOBS); }

bool JMAppMgr::getOthersCanInterruptAuxCopy() { return settingIsOn(RM_OTHER_JOBS_INTERRUPT_AUXCOPY); }

bool JMAppMgr::isCommitFeatureEnabled()
{
    // -1 until read; kept for the process. Atomic: threads may ask at once.
    static std::atomic<int> nRetval{-1};
    // On a first call two threads may both read the setting; each stores 0 or 1, and later calls
    // skip the read, so a changed setting is not seen until restart.
    if (nRetval.load() == -1) {
        bool enabled = false;
        (void)KMGlobalParam().getEnableCommitOption(enabled, nullptr);
        nRetval.store(enabled ? 1 : 0);
        if (enabled)
            m_event.DebugJob(5, "AppManager", 0, "User Commit feature enabled.");
    }
    return nRetval.load() != 0;
}
