#pragma once
// Types of the proxy choice of snapshot backups: the application handle it
// may be given.
#include "platform/records/KMTypes.h"

#include <string>

class ApplicationId;
class DBtran;
