#pragma once
// Types of the read side of the software-update status rows.
#include "jobmanager/JMSharedRecords.h"
#include "platform/msg/JobManagerEnums.h"

#include <map>
#include <string>
#include <vector>
