#pragma once
// What the conflicting-job checks' declarations need.
#include "platform/records/KMTypes.h"

#include <list>

class DBtran;
