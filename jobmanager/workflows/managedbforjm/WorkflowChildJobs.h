#pragma once
// Types of the workflow child-job topic of KMManageDBForJM: the cursors' row
// structs.
#include <list>

struct JMGetRunningSnapTapeJobsForWF_t;
struct JMGetCompletedSnapTapeJobsForWF_t;
struct JMGetInProcessStartingJobsForWF_t;
