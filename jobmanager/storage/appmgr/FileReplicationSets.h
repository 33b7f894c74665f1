#pragma once
// Types of the file-replication lookups: the id lists they fill.
#include "platform/records/KMTypes.h"

#include <string>
#include <vector>

class DBtran;
