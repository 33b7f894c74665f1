#pragma once
// Types of the migration bookkeeping clean-up.
#include "platform/objmodel/KMTypes.h"

class DBtran;
