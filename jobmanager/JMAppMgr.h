#pragma once
// The configuration facade: one class whose operations are spread by topic
// over jobmanager/<subsystem>/appmgr/<Topic>.cpp, each topic declaring its
// operations in <Topic>.inc beside it (and its own types in <Topic>.h); a new
// topic adds files and edits none.
//
// Built on the stack for a call or two, never shared between threads.
#include "platform/event/EvEvent.h"
// The types the topics' operations take (jobmanager/<subsystem>/appmgr/<Topic>.h).
#include "JMAppMgrTypes.inc"

#include <string>

class JMAppMgr {
public:
    // ---- shell ----
    JMAppMgr() {}
    ~JMAppMgr() {}

    // The operations of every topic: one jobmanager/<subsystem>/appmgr/<Topic>.inc
    // each (declarations), listed by the build, beside <Topic>.cpp.
#include "JMAppMgrMembers.inc"

private:
    EvEvent m_event;  // log and event context of every operation
};
