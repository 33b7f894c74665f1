#pragma once
// Types of the completed-backup history reads: the history row.
#include "Db/Tbl/JMBkpStats.h"
