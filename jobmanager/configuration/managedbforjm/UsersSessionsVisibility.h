#pragma once
// Types of the session and visibility operations.
#include <string>

class EvMessageContainer;

// Logical name of the platform's user-visibility library (its file is found
// in the platform's library folder, see platform/library/CFeLibrary.h).
constexpr const char* JM_USER_VISIBILITY_LIBRARY = "KmUserVisibility";
