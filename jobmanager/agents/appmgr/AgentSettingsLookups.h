#pragma once
// Types of the agent and instance settings lookups.
#include "objmodel/InstanceTypes.h"

#include <string>

class ApplicationId;
class DBtran;
class EvMessageContainer;
