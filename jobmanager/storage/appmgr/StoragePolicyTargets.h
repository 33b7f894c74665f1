#pragma once
// Types of the storage-policy target lookups.
#include "platform/msg/Messages.h"
#include "platform/records/ArchiveGroupKinds.h"
#include "platform/records/KMTypes.h"

#include <list>
