#pragma once
// Types of the running-job lists: the rows the three listing cursors hand back.
#include "Db/Cursor/JMGetRunningAdminJobs.h"
#include "Db/Cursor/JMGetRunningBackupJobs.h"
#include "Db/Cursor/JMGetRunningRestoreJobs.h"
#include "platform/records/KMTypes.h"

#include <vector>
