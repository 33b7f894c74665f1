#pragma once
// Decoding of tagged messages from their XML text.
#include "platform/msg/WXMessageBase.h"

#include <string>

class XMLDecoder {
public:
    // Nothing to set up: the decoder keeps no state between calls.
    static int initialize() { return 0; }
    // Fills message from its XML text; 0, or the message library's result
    // (the message left as it was). The context is accepted as callers pass it.
    static int unSerialize(WXMessageBase& message, const std::string& text, void* context = nullptr)
    {
        (void)context;
        return message.unserialize(text);
    }
};
