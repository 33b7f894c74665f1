#pragma once
// What the policy and job-option checks' declarations need.
#include "platform/records/KMTypes.h"

#include <string>

class DBtran;
