#pragma once
// Types of the completed-backup history reads: the history row, the
// application record and the platform's job codes.
#include "Db/Tbl/JMBkpStats.h"
#include "objmodel/KMApplication.h"
#include "platform/records/KMTypes.h"
