#pragma once
// Types of the mining statistics topic of KMManageDBForJM: the foreign-jobs
// messages.
#include "platform/msg/Messages.h"

#include <vector>
