#pragma once
// Types of the last-successful-backup queries: the history row and the
// platform's job codes.
#include "Db/Tbl/JMBkpStats.h"
#include "platform/records/KMTypes.h"

#include <string>
