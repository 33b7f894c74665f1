#pragma once
// Types of the snapshot and backup-copy queries topic of KMManageDBForJM: the
// response messages its operations fill.
#include "platform/msg/Messages.h"
