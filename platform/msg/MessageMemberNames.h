#pragma once
// Member names that setMemberTestBit is called with, known to the message
// library from the start (registerMemberName adds more at run time).
#include <cstddef>

struct WXMemberNameEntry {
    int namespaceNumber;
    int messageNumber;
    const char* name;
    int memberId;
};

// The built-in names; count receives their number.
const WXMemberNameEntry* wxKnownMemberNames(size_t& count);
