#pragma once
// Types of the content-indexing lookups: the rows getJobsWithCIStatus hands back.
#include "Db/Proc/JMGetJobsWithCIStatus.h"

#include <string>
#include <vector>
