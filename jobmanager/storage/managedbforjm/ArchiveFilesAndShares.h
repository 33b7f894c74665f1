#pragma once
// Types of the archive-file, source-volume and file-share operations.
#include "platform/msg/IndexingMessages.h"

#include <list>
#include <string>
#include <vector>
