#pragma once
// Types of the reference-copy statistics topic of KMManageDBForJM: the
// request and response messages its operations take.
#include "platform/msg/Messages.h"

class DBtran;
