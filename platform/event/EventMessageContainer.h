#pragma once
// The event a service reports with a result, as a tagged message
// (Common::EventMessage), turned into the container the failure-reason store
// takes. Its fields: (1, 1) the message id, (2, 2) the message type, list
// (3, 3) the arguments as texts, in order.
#include "platform/event/EvEvent.h"
#include "platform/msg/Messages.h"

namespace evmsg {
constexpr int kMessageId = 1;
constexpr int kMessageType = 2;
constexpr int kArguments = 3;
}  // namespace evmsg

// True when the message names a message (an id above 0): container then holds
// its id, type and arguments, and nothing of what it held before. False,
// container untouched, otherwise.
bool getEvMessageContainerFromXML(const Common::EventMessage& message, EvMessageContainer& container);
