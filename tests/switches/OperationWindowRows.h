#pragma once
// Operation-window rules as rows, and what a check leaves in the caller's
// message container.
#include "support/DbFixture.h"
#include "platform/event/EvEvent.h"

#include <string>

// Ids the checks are called with, so that a rule at each level matches.
constexpr unsigned long kZorbit = 2;
constexpr unsigned long kEntity = 100;
constexpr unsigned long kFurther[3] = {201, 202, 203};
constexpr unsigned long kGroup = 300;  // the trailing value

class OpWindowTest : public DbTest {
protected:
    // A rule of one entity-form level; inForce false keeps it out of force
    // (no day in its mask) so that only its presence counts.
    void addRule(int level, unsigned long entityId, int appType, unsigned long ops, bool inForce = true)
    {
        exec("INSERT INTO APP_OperationWindowRule (ruleLevel, entityId, appType, operations, dayMask) VALUES (" +
             std::to_string(level) + ", " + std::to_string(entityId) + ", " + std::to_string(appType) + ", " +
             std::to_string(ops) + ", " + (inForce ? "127" : "0") + ")");
    }
    // A rule at the level, on the id that level names in the calls here.
    void addRuleAtLevel(int level, int appType, unsigned long ops, bool inForce = true)
    {
        addRule(level, idForLevel(level), level == 0 ? appType : 0, ops, inForce);
    }
    static unsigned long idForLevel(int level)
    {
        switch (level) {
        case 0: return 0;
        case 1: case 2: return kEntity;
        case 4: case 5: case 6: return kFurther[level - 4];
        default: return kGroup;
        }
    }
    void addZorbitRule(unsigned long zorbitId, unsigned long ops, bool inForce = true)
    {
        exec("INSERT INTO APP_OperationWindowRule (zorbitId, operations, dayMask) VALUES (" + std::to_string(zorbitId) +
             ", " + std::to_string(ops) + ", " + (inForce ? "127" : "0") + ")");
    }
    void clearRules() { exec("DELETE FROM APP_OperationWindowRule"); }
    // The rule store can no longer answer.
    void breakRuleStore() { exec("DROP TABLE APP_OperationWindowRule"); }
};

// A container holding an earlier message, to see that an allowed check
// leaves it alone.
inline EvMessageContainer earlierMessage()
{
    EvMessageContainer m;
    m.SetMessageID(0x777, true);
    m.SetMessageType(EV_MESSAGE_TYPE_VALIDATION);
    m << "earlier";
    return m;
}

inline void expectUntouched(const EvMessageContainer& m)
{
    EXPECT_EQ(0x777, m.GetMessageID());
    EXPECT_EQ(EV_MESSAGE_TYPE_VALIDATION, m.GetMessageType());
    EXPECT_EQ(1, m.GetArguments()->NoOfArgs());
}

inline void expectBlocked(const EvMessageContainer& m, int id)
{
    EXPECT_EQ(id, m.GetMessageID()) << std::hex << "0x" << id << " expected, 0x" << m.GetMessageID() << " set";
    EXPECT_EQ(EV_MESSAGE_TYPE_OPERATION_WINDOW, m.GetMessageType());
    EXPECT_EQ(0, m.GetArguments()->NoOfArgs());
}
