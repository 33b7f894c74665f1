#pragma once
// Types of the workflow task information topic of KMManageDBForJM.
#include <vector>

struct JMGetWorkflowTaskInfo_t;
