#pragma once
// Types of the client state and version questions.
#include <string>
#include <vector>

// What getJMClientInfo tells about a client; the caller sets clientId.
struct JMClientInfoStruct {
    int clientId = 0;
    int releaseId = 0;
    bool personalWorkstation = false;
    int spFirst = 0;   // the two numbers of the client's version information
    int spSecond = 0;
};
