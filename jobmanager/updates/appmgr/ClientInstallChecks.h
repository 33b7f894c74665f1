#pragma once
// Types the client install checks take.
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

class DBtran;
