// The operation-window rule store: when a window is in force, and which rules
// each form of the question looks at.
#include "OperationWindowRows.h"
#include "jobmanager/JMAppMgr.h"
#include "objmodel/Adapters.h"
#include "platform/db/FaultSeam.h"

namespace {

// Sunday 00:00 UTC, some weeks after the epoch (4 January 1970 was a Sunday).
constexpr long long kSunday = 3 * 86400LL + 2800 * 7 * 86400LL;
// Gives seconds since the epoch for a day offset and time from kSunday. For example, at(1, 5, 59)
// is kSunday + 86400 + 5·3600 + 59·60, which is Monday 05:59, and at(7, 9) is the next Sunday at
// 09:00. Callers add seconds on top, as in at(0, 16, 59) + 59.
constexpr long long at(int day, int hour, int minute = 0) { return kSunday + day * 86400LL + hour * 3600 + minute * 60; }

// Arguments for the long form of IsOperationAllowed. Each field defaults to the fixture's ids,
// with app type 45 and operation 1, so a test changes only the field it varies.
struct Question {
    unsigned long entity = kEntity;
    unsigned long appType = 45;
    unsigned long op = 1;
    unsigned long further[3] = {kFurther[0], kFurther[1], kFurther[2]};
    long trailing = kGroup;
};

// rc is the store's return code. The other three fields are its outputs, with level as a plain
// int.
struct Answer {
    int rc;
    bool allowed;
    bool found;
    int level;
};

Answer ask(const Question& q)
{
    OperationWindowRule store;
    // Starts at allowed, not found and level -1, so a call that writes no output is told apart
    // from one that does.
    Answer a{0, true, false, -1};
    // -1 is cast into the enum so that any real level written by the call can be seen.
    OpwindowRuleLevel level = static_cast<OpwindowRuleLevel>(-1);
    a.rc = store.IsOperationAllowed(q.entity, q.appType, q.op, q.further[0], q.further[1], q.further[2], a.allowed,
                                    a.found, level, nullptr, nullptr, q.trailing);
    a.level = level;
    return a;
}

}  // namespace

TEST(OperationWindowTimes, WindowsCoverTheirDaysAndHours)
{
    // dayMask has one bit per day starting at Sunday, and 127 sets all seven.
    const int sunday = 1, monday = 2, everyDay = 127;
    struct Case {
        const char* what;
        int dayMask, start, end;
        long long when;
        bool covered;
    };
    // start and end are seconds after midnight. A window includes its start and excludes its end.
    // When end is before start, the window runs past midnight into the next morning and is counted
    // on the day it opens. When start equals end, it spans a full 24 hours, so Sunday noon to noon
    // still covers Monday 11:59. A mask of 0 covers nothing.
    const Case cases[] = {
        {"opening second", sunday, 8 * 3600, 17 * 3600, at(0, 8), true},
        {"last second", sunday, 8 * 3600, 17 * 3600, at(0, 16, 59) + 59, true},
        {"closing second", sunday, 8 * 3600, 17 * 3600, at(0, 17), false},
        {"before it opens", sunday, 8 * 3600, 17 * 3600, at(0, 7, 59), false},
        {"another day", sunday, 8 * 3600, 17 * 3600, at(1, 9), false},
        {"a week later", sunday, 8 * 3600, 17 * 3600, at(7, 9), true},
        {"overnight, evening", sunday, 22 * 3600, 6 * 3600, at(0, 23), true},
        {"overnight, next morning", sunday, 22 * 3600, 6 * 3600, at(1, 5, 59), true},
        {"overnight, closed", sunday, 22 * 3600, 6 * 3600, at(1, 6), false},
        {"overnight, morning of the day it opens", sunday, 22 * 3600, 6 * 3600, at(0, 5), false},
        {"overnight, monday evening", sunday, 22 * 3600, 6 * 3600, at(1, 23), false},
        {"monday only", monday, 0, 3600, at(1, 0, 30), true},
        {"whole day", everyDay, 0, 0, at(3, 13, 7), true},
        {"whole day from noon to noon", sunday, 12 * 3600, 12 * 3600, at(1, 11, 59), true},
        {"no day", 0, 0, 0, at(3, 13), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.covered, OperationWindowRule::windowCovers(c.dayMask, c.start, c.end, c.when)) << c.what;
}

class OperationWindowStore : public OpWindowTest {};

TEST_F(OperationWindowStore, EachLevelIsSetOnTheIdItNames)
{
    // For each level 0 to 8, a single rule in force must block the default question and report
    // that level. Only the level-1 rule, the entity's own, also sets found.
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        clearRules();
        addRuleAtLevel(level, 45, 1);
        const Answer a = ask(Question());
        EXPECT_EQ(0, a.rc);
        EXPECT_FALSE(a.allowed);
        EXPECT_EQ(level, a.level);
        EXPECT_EQ(level == 1, a.found);
        // Another id in that place: the rule is not the entity's.
        Question other;
        // Every id and the app type are changed, so no rule added at any level can match this
        // question.
        other.entity = 999;
        other.appType = 46;
        other.further[0] = other.further[1] = other.further[2] = 999;
        other.trailing = 999;
        const Answer b = ask(other);
        EXPECT_TRUE(b.allowed);
        EXPECT_FALSE(b.found);
        EXPECT_EQ(-1, b.level);
    }
}

TEST_F(OperationWindowStore, WhatMakesARuleApply)
{
    // The narrowest rule in force is reported; the entity's own rule counts
    // as found even out of force.
    addRule(1, kEntity, 0, 1, false);
    // The entity's own rule is out of force, and the level-0 rule is keyed by app type 45. The
    // level-7 rule is in force too, and level 7 is the one reported, while found still comes from
    // the entity's rule.
    addRuleAtLevel(0, 45, 1);
    addRuleAtLevel(7, 0, 1);
    Answer a = ask(Question());
    EXPECT_FALSE(a.allowed);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(7, a.level);

    // Another operation, another agent type, or an id of 0 asked for.
    clearRules();
    // The first rule covers operation 8 only, and the second covers app type 46 only. The rules at
    // levels 3 and 4 are added with id 0, which the question below also uses.
    addRule(1, kEntity, 0, 8);
    addRule(1, kEntity, 46, 1);
    addRule(4, 0, 0, 1);
    addRule(3, 0, 0, 1);
    Question q;
    q.further[0] = 0;
    q.trailing = 0;
    // With further[0] and trailing set to 0, the id-0 rules do not match, so nothing applies.
    a = ask(q);
    EXPECT_TRUE(a.allowed);
    EXPECT_FALSE(a.found);
    q.appType = 46;
    EXPECT_FALSE(ask(q).allowed);
    q.appType = 45;
    // Operations are bit masks: asking for 9 shares bit 8 with the first rule, so it blocks.
    q.op = 8 | 1;
    EXPECT_FALSE(ask(q).allowed);

    // A zorbit's rule is not an entity's, and the reverse.
    clearRules();
    addZorbitRule(kZorbit, 1);
    EXPECT_TRUE(ask(Question()).allowed);
    // The short form asks about the zorbit's rules only. Here it blocks because of the zorbit rule
    // still present. After clearRules, the entity-style rule keyed by kZorbit alone does not
    // block, and allowed is written back to true from the false left by the previous call.
    addRule(1, kZorbit, 0, 1);
    OperationWindowRule store;
    bool allowed = true;
    EXPECT_EQ(0, store.IsOperationAllowed(kZorbit, 1, allowed, nullptr, nullptr, 0));
    EXPECT_FALSE(allowed);
    clearRules();
    addRule(1, kZorbit, 0, 1);
    EXPECT_EQ(0, store.IsOperationAllowed(kZorbit, 1, allowed, nullptr, nullptr, 0));
    EXPECT_TRUE(allowed);
}

TEST_F(OperationWindowStore, ZorbitRulesBelongToTheirZorbit)
{
    // The zorbit 3 rule for operation 0x8 is out of force, so only kZorbit asking about 0x10 is
    // blocked.
    addZorbitRule(kZorbit, 0x10);
    addZorbitRule(3, 0x8, false);
    struct Case {
        unsigned long zorbit, op;
        bool allowed;
    };
    const Case cases[] = {{kZorbit, 0x10, false}, {kZorbit, 0x8, true}, {3, 0x10, true}, {3, 0x8, true}, {0, 0x10, true}};
    for (const Case& c : cases) {
        OperationWindowRule store;
        // Starts opposite to the expected answer, so an answer that was never written fails.
        bool allowed = !c.allowed;
        EXPECT_EQ(0, store.IsOperationAllowed(c.zorbit, c.op, allowed, nullptr, nullptr, 0));
        EXPECT_EQ(c.allowed, allowed) << c.zorbit << " " << c.op;
    }
}

TEST_F(OperationWindowStore, AStoreThatCannotReadLeavesTheAnswersAlone)
{
    // With an unreadable store, both forms return non-zero, leave every output as it was passed,
    // and set an error string.
    breakRuleStore();
    const Answer a = ask(Question());
    EXPECT_NE(0, a.rc);
    EXPECT_TRUE(a.allowed);
    EXPECT_FALSE(a.found);
    EXPECT_EQ(-1, a.level);
    OperationWindowRule store;
    bool allowed = false;
    EXPECT_NE(0, store.IsOperationAllowed(kZorbit, 1, allowed, nullptr, nullptr, 0));
    EXPECT_FALSE(allowed);
    EXPECT_NE("", store.getErrorString());
}

// Rules read up to a failure would answer wrongly: the rule that blocks may
// be the one not read yet.
TEST_F(OperationWindowStore, ARuleReadThatFailsPartWayGivesNoAnswer)
{
    // Four rules, one of which would block at level 0, so an answer built from part of the rows
    // could differ from the full one.
    addRule(1, kEntity, 0, 1, false);
    addRuleAtLevel(0, 45, 1);
    addZorbitRule(kZorbit, 1, false);
    addZorbitRule(kZorbit, 1);
    for (const int skip : {0, 1, 2}) {
        SCOPED_TRACE(skip);
        // skip changes how far the read gets before the injected DB_STORAGE failure, so each pass
        // fails at a different point in the rules.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_OperationWindowRule", DB_STORAGE, 1, skip);
        const Answer a = ask(Question());
        EXPECT_EQ(DB_STORAGE, a.rc);
        EXPECT_TRUE(a.allowed);
        EXPECT_FALSE(a.found);
        EXPECT_EQ(-1, a.level);

        // The short form is armed the same way; it must return DB_STORAGE, keep its output and
        // report the injected read in its error text.
        kmdb::injectFault(kmdb::FaultKind::Read, "APP_OperationWindowRule", DB_STORAGE, 1, skip);
        OperationWindowRule store;
        bool allowed = false;
        EXPECT_EQ(DB_STORAGE, store.IsOperationAllowed(kZorbit, 1, allowed, nullptr, nullptr, 0));
        EXPECT_FALSE(allowed);
        EXPECT_NE(std::string::npos, store.getErrorString().find("injected fault on read of APP_OperationWindowRule"))
            << store.getErrorString();
    }
    // With no injection left, the full read answers again: the level-0 rule blocks, and found
    // comes from the entity's out-of-force rule. This shows the earlier failures leave no effect
    // behind.
    const Answer a = ask(Question());
    EXPECT_FALSE(a.allowed);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(0, a.level);
}
