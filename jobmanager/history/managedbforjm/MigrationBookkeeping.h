#pragma once
// Types of the migration bookkeeping clean-up.
#include "platform/records/KMTypes.h"

class DBtran;
