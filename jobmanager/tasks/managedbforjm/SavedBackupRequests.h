#pragma once
// Types of the saved backup requests.
#include "platform/msg/JMNWBkpReq90.h"
