#pragma once
// Types of the client and subclient lookups: the two configuration rows.
#include "platform/records/KMTypes.h"

#include <vector>

class DBtran;
struct APP_Client_t;
struct APP_Application_t;
