#pragma once
// Display names of operation types, as the job-control screens show them.
#include <string>

// A type without a name of its own is shown by its number.
std::string getOpTypeName(int opType);
