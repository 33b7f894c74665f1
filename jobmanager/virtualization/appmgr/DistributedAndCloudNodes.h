#pragma once
// Types of the node lookups of distributed and cloud application instances:
// the kinds of cluster, Hadoop application, cloud-apps instance and
// configuration policy, passed by number.
#include "platform/msg/AppEnums.h"
