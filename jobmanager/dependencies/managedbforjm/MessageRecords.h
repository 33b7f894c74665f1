#pragma once
// Types of message records, event codes and user reasons.
#include <string>

class DBtran;

// Size of the host's message record that localizeBeforeSend rewrites.
constexpr unsigned int KM_MESSAGE_RECORD_SIZE = 2052;
