#pragma once
// Types of the archive-index parameters of a job.
#include "platform/msg/IndexingMessages.h"

// A job id as the job manager's interfaces pass it.
using KMJobID = long long;
