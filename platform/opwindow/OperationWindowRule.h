#pragma once
// Operation windows: the times at which kinds of operation may not run,
// kept as rows of APP_OperationWindowRule. A rule is set either on a whole
// zorbit (zorbitId other than 0) or on one entity at one level:
//
//   level 1        the entity itself (the entity id asked about)
//   level 2        rules the entity takes over from the level above it,
//                  kept on the entity's id
//   levels 4 to 6  the entity's first, second and third further id
//   levels 3, 7, 8 the group named by the trailing value, by kind of group
//   level 0        every entity of one agent type (the row's appType,
//                  entityId 0)
//
// and are looked at in that order, narrowest first. Any rule may be limited
// to one agent type (appType; 0 for every one).
//
// A rule covers the operation codes of its bit set, on the days of its day
// mask (bit 0 Sunday, by the UTC day the window opens), from startTime to
// endTime, seconds after midnight UTC; an end not after the start runs past
// midnight (equal: a whole day).
#include "platform/db/AdaptersBase.h"

// Where the rule that blocks an operation was found: 0 to 8, as above.
enum OpwindowRuleLevel : int {};

class OperationWindowRule : public AdaptersBase {
public:
    OperationWindowRule() = default;
    ~OperationWindowRule() override = default;

    // Entity form. Looks at the rules of the entity, its three further ids
    // (0: none), the trailing value's group and its agent type. 0 when
    // answered: allowed is false when a rule covers now (its level in
    // ruleLevel, otherwise ruleLevel untouched); ruleFoundAtEntity tells
    // whether the entity has a level-1 rule for the operation, in force now
    // or not. Any other result: the database code, outputs untouched.
    // The pointer arguments are not used by this store.
    int IsOperationAllowed(unsigned long entityId, unsigned long appType, unsigned long operation,
                           unsigned long furtherId1, unsigned long furtherId2, unsigned long furtherId3,
                           bool& allowed, bool& ruleFoundAtEntity, OpwindowRuleLevel& ruleLevel,
                           unsigned long* unused1, void* unused2, long trailingValue);
    // Zorbit form: the rules of the whole zorbit. 0 with allowed set, or the
    // database code with allowed untouched.
    int IsOperationAllowed(unsigned long zorbitId, unsigned long operation, bool& allowed, unsigned long* unused1,
                           void* unused2, long unused3);

    // Whether a window covers the moment utcSeconds.
    static bool windowCovers(int dayMask, int startTime, int endTime, long long utcSeconds);
};
