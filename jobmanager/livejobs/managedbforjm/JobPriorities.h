#pragma once
// Types of the job priorities: the record is the configuration facade's.
#include "jobmanager/livejobs/appmgr/JobPriorities.h"
