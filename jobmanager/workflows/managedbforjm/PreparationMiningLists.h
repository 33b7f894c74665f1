#pragma once
// Types of the preparation and mining lists topic of KMManageDBForJM.
#include "platform/records/KMTypes.h"

#include <list>

class DBtran;
struct JMBkpStats_t;
