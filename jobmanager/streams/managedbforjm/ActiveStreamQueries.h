#pragma once
// Types of the active-stream queries.
#include <vector>

struct JMGetActiveStream_t;
