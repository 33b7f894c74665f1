#pragma once
// Decoding of tagged messages from their XML text.

class XMLDecoder {
public:
    // Nothing to set up: the decoder keeps no state between calls.
    static int initialize() { return 0; }
};
