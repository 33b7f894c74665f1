// The operation-window checks: which operation each asks about, the entity
// before the zorbit, and the message id a blocked job gets by the level of
// the rule, the kind of operation and the job's agent type.
#include "OperationWindowRows.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/log/EvLogCapture.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Casts let the tables hold plain numbers for app types and backup levels.
KMAppType app(int t) { return static_cast<KMAppType>(t); }
KMBkpLevel bkp(int l) { return static_cast<KMBkpLevel>(l); }

// Message ids by rule level 0 to 8, then the zorbit rule's (0: not asked).
struct Ids {
    // level[i] is the id expected when a rule at level i blocks. An entry of 0 makes expectTable
    // skip that level.
    int level[9];
    int zorbit;
};

// One app type of each group: A, B, C, other.
const int kGroupTypes[4] = {45, 47, 67, 4};

// One row per group, in the order of kGroupTypes. kFull is used for full-type backups and
// kOtherLevel for incremental and differential ones. The row for group C is the same in both
// tables.
const Ids kFull[4] = {
    {{0x13000302, 0x130004F7, 0x130004F6, 0x1300031A, 0x1300054E, 0x1300054F, 0x13000550, 0x1300081D, 0x130008DE}, 0x13000302},
    {{0x13000317, 0x130004FD, 0x130004FC, 0x1300031B, 0x13000554, 0x13000555, 0x13000556, 0x1300081E, 0x130008DD}, 0x13000303},
    {{0x13000376, 0x130004FB, 0x130004FA, 0x1300037A, 0x13000551, 0x13000552, 0x13000553, 0x13000811, 0x130008D5}, 0x13000376},
    {{0x13000315, 0x130004F3, 0x130004F2, 0x13000319, 0x1300054B, 0x1300054C, 0x1300054D, 0x1300081C, 0x130008DC}, 0x13000301},
};
const Ids kOtherLevel[4] = {
    {{0x13000302, 0x130004F9, 0x130004F8, 0x13000308, 0x1300055A, 0x1300055B, 0x1300055C, 0x13000810, 0x130008E0}, 0x13000302},
    {{0x13000303, 0x130004FF, 0x130004FE, 0x13000309, 0x1300055D, 0x1300055E, 0x1300055F, 0x13000812, 0x130008D9}, 0x13000303},
    {{0x13000376, 0x130004FB, 0x130004FA, 0x1300037A, 0x13000551, 0x13000552, 0x13000553, 0x13000811, 0x130008D5}, 0x13000376},
    {{0x13000301, 0x130004F5, 0x130004F4, 0x13000307, 0x13000557, 0x13000558, 0x13000559, 0x1300080F, 0x130008D8}, 0x13000301},
};
// Restores pass no further ids, so levels 4 to 6 never come up.
const Ids kRestore[4] = {
    {{0x13000305, 0x13000503, 0x13000502, 0x1300030B, 0, 0, 0, 0x13000814, 0x130008E4}, 0x13000305},
    {{0x13000306, 0x13000507, 0x13000506, 0x1300030C, 0, 0, 0, 0x13000816, 0x130008E3}, 0x13000306},
    {{0x13000377, 0x13000505, 0x13000504, 0x13000378, 0, 0, 0, 0x13000815, 0x130008E6}, 0x13000377},
    {{0x13000304, 0x13000501, 0x13000500, 0x1300030A, 0, 0, 0, 0x13000813, 0x130008E5}, 0x13000304},
};

using Check = std::function<bool(JMAppMgr&, EvMessageContainer&)>;

}  // namespace

class OperationWindowChecks : public OpWindowTest {
protected:
    // For each level: a rule there for the operation code blocks with the
    // level's id; the zorbit's rule blocks with the zorbit's id.
    void expectTable(const char* what, unsigned long code, int appType, const Ids& ids, const Check& check)
    {
        // Each level with an id is tried alone: a rule carrying exactly the check's code must
        // block with that level's id.
        for (int level = 0; level <= 8; ++level) {
            if (ids.level[level] == 0)
                continue;
            SCOPED_TRACE(std::string(what) + " level " + std::to_string(level));
            clearRules();
            addRuleAtLevel(level, appType, code);
            // Starts from a prefilled message, so expectUntouched can tell whether an allowed
            // check left it as it was.
            EvMessageContainer m = earlierMessage();
            EvLogCapture quiet;
            EXPECT_FALSE(check(m_mgr, m));
            expectBlocked(m, ids.level[level]);
            // Any other operation code is not this check's.
            clearRules();
            // The complement within the 20 bits used here shares no bit with the code. For
            // example, code 0x1 gives 0xFFFFE, so this rule must not block.
            addRuleAtLevel(level, appType, ~code & 0xFFFFF);
            m = earlierMessage();
            EXPECT_TRUE(check(m_mgr, m));
            expectUntouched(m);
        }
        SCOPED_TRACE(std::string(what) + " zorbit");
        // With no entity rule, the zorbit rule alone decides. A zorbit id of 0 means this check
        // ignores the zorbit rule.
        clearRules();
        addZorbitRule(kZorbit, code);
        EvMessageContainer m = earlierMessage();
        if (ids.zorbit == 0) {
            EXPECT_TRUE(check(m_mgr, m));
            expectUntouched(m);
        } else {
            EXPECT_FALSE(check(m_mgr, m));
            expectBlocked(m, ids.zorbit);
        }
    }

    JMAppMgr m_mgr;
};

TEST_F(OperationWindowChecks, BackupsByLevelGroupAndBackupLevel)
{
    for (int g = 0; g < 4; ++g) {
        const int t = kGroupTypes[g];
        struct Variant {
            const char* what;
            int bkpLevel;
            bool alternative;
            unsigned long code;
            const Ids& ids;
        };
        // Backup levels 1, 0x20000 and 0x40000 ask with code 0x1 and take the full ids. Levels 2
        // and 4 ask with 0x2 and take the other-level ids. The alternative flag switches the code
        // to 0x2000, while the ids still follow the backup level.
        const Variant variants[] = {
            {"full", 1, false, 0x1, kFull[g]},
            {"level 0x20000", 0x20000, false, 0x1, kFull[g]},
            {"level 0x40000", 0x40000, false, 0x1, kFull[g]},
            {"incremental", 2, false, 0x2, kOtherLevel[g]},
            {"differential", 4, false, 0x2, kOtherLevel[g]},
            {"alternative incremental", 2, true, 0x2000, kOtherLevel[g]},
            {"alternative full", 1, true, 0x2000, kFull[g]},
        };
        for (const Variant& v : variants) {
            // The temporary string lasts until the end of this full expression, which includes the
            // whole expectTable call, so the c_str pointer stays valid for it.
            expectTable((std::to_string(t) + " " + v.what).c_str(), v.code, t, v.ids,
                        [&](JMAppMgr& mgr, EvMessageContainer& m) {
                            return mgr.chkBkpOpWindow(kZorbit, kEntity, app(t), bkp(v.bkpLevel), m, kFurther[0],
                                                      kFurther[1], kFurther[2], kGroup, v.alternative);
                        });
        }
    }
}

TEST_F(OperationWindowChecks, RestoresByLevelAndGroup)
{
    for (int g = 0; g < 4; ++g) {
        const int t = kGroupTypes[g];
        // Restores ask with code 0x8. The zero entries in kRestore skip levels 4 to 6.
        expectTable(std::to_string(t).c_str(), 0x8, t, kRestore[g], [&](JMAppMgr& mgr, EvMessageContainer& m) {
            return mgr.chkRstOpWindow(kZorbit, kEntity, app(t), m, kGroup);
        });
    }
}

TEST_F(OperationWindowChecks, EveryAppTypeOfAGroupTakesItsIds)
{
    const std::vector<int> groups[4] = {
        {45, 56, 57, 58, 66, 73, 82, 83, 89, 90, 124, 131}, {47, 50}, {67, 68}, {0, 1, 44, 46, 48, 69, 132}};
    // These values equal kRestore[g].level[3], the restore id for a level-3 rule in each group.
    const int restoreOther[4] = {0x1300030B, 0x1300030C, 0x13000378, 0x1300030A};
    for (int g = 0; g < 4; ++g) {
        for (int t : groups[g]) {
            SCOPED_TRACE(t);
            clearRules();
            // One rule with both bits 0x1 and 0x8 lets the same rule block the full backup and the
            // restore below.
            addRuleAtLevel(3, t, 0x1 | 0x8);
            EvMessageContainer m;
            EXPECT_FALSE(m_mgr.chkBkpOpWindow(kZorbit, kEntity, app(t), bkp(1), m, 0, 0, 0, kGroup, false));
            expectBlocked(m, kFull[g].level[3]);
            EXPECT_FALSE(m_mgr.chkRstOpWindow(kZorbit, kEntity, app(t), m, kGroup));
            expectBlocked(m, restoreOther[g]);
        }
    }
}

TEST_F(OperationWindowChecks, ChecksThatDoNotLookAtTheAppType)
{
    // Levels 3 to 6 of the synthetic full share one id, and its zorbit entry of 0 means a zorbit
    // rule never blocks it.
    const Ids synthFull = {{0x13000318, 0x13000932, 0x13000933, 0x13000318, 0x13000318, 0x13000318, 0x13000318, 0x13000817, 0x130008E7}, 0};
    const Ids contentIndexing = {{0x130004DA, 0x13000509, 0x13000508, 0x130004DB, 0x13000560, 0x13000561, 0x13000562, 0x13000818, 0x130008E2}, 0x130004DA};
    const Ids stubbing = {{0x1300087B, 0x13000879, 0x1300087A, 0x1300087C, 0x1300087D, 0x13000878, 0x1300087E, 0x1300087F, 0x130008DA}, 0x1300087B};
    const Ids backupCopy = {{0x130007F3, 0x130007F2, 0x130007F4, 0x130007F3, 0x130007F5, 0x130007F6, 0x130007F7, 0x13000819, 0x130008D7}, 0x130007F8};
    // The same tables are expected for each of the four group types, which shows these checks
    // ignore the app type.
    for (int t : {45, 47, 67, 4}) {
        expectTable("synthetic full", 0x4, t, synthFull, [&](JMAppMgr& mgr, EvMessageContainer& m) {
            return mgr.chkSynthFullOpWindow(kZorbit, kEntity, app(t), bkp(64), m, kFurther[0], kFurther[1], kFurther[2],
                                            kGroup);
        });
        expectTable("content indexing", 0x1000, t, contentIndexing, [&](JMAppMgr& mgr, EvMessageContainer& m) {
            return mgr.chkOnlineContentIndexingOpWindow(kZorbit, kEntity, app(t), m, kFurther[0], kFurther[1],
                                                        kFurther[2], kGroup);
        });
        expectTable("stubbing", 0x80000, t, stubbing, [&](JMAppMgr& mgr, EvMessageContainer& m) {
            return mgr.chkStubbingOpWindow(kZorbit, kEntity, app(t), m, kFurther[0], kFurther[1], kFurther[2], kGroup);
        });
        expectTable("backup copy", 0x40000, t, backupCopy, [&](JMAppMgr& mgr, EvMessageContainer& m) {
            return mgr.chkBkpCopyOpWindow(kZorbit, kEntity, app(t), bkp(2), m, kFurther[0], kFurther[1], kFurther[2],
                                          kGroup);
        });
    }
}

TEST_F(OperationWindowChecks, SyntheticFullLogsTheLevelsItHasNoMessageOf)
{
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        clearRules();
        addRuleAtLevel(level, 45, 0x4);
        EvMessageContainer m;
        EvLogCapture log;
        EXPECT_FALSE(m_mgr.chkSynthFullOpWindow(kZorbit, kEntity, app(45), bkp(64), m, kFurther[0], kFurther[1],
                                                kFurther[2], kGroup));
        // Levels 3 to 6 still block, but each also writes one log record with job id 0 that names
        // the level. The other levels log nothing.
        const bool logged = level >= 3 && level <= 6;
        ASSERT_EQ(logged ? 1u : 0u, log.size());
        if (logged) {
            EXPECT_EQ("AppManager", log.records()[0].tag);
            EXPECT_EQ(0, log.records()[0].jobId);
            EXPECT_EQ("Unsupported operation window for synthetic full - oplevel [" + std::to_string(level) + "].",
                      log.records()[0].text);
        }
    }
}

// The entity's own rule, in force or not, keeps the zorbit from being asked.
TEST_F(OperationWindowChecks, ARuleAtTheEntityTakesThePlaceOfTheZorbits)
{
    const std::pair<const char*, Check> checks[] = {
        {"backup", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkBkpOpWindow(kZorbit, kEntity, app(4), bkp(1), m, 0, 0, 0, 0, false); }},
        {"restore", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkRstOpWindow(kZorbit, kEntity, app(4), m, 0); }},
        {"content indexing", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkOnlineContentIndexingOpWindow(kZorbit, kEntity, app(4), m, 0, 0, 0, 0); }},
        {"stubbing", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkStubbingOpWindow(kZorbit, kEntity, app(4), m, 0, 0, 0, 0); }},
        {"backup copy", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkBkpCopyOpWindow(kZorbit, kEntity, app(4), bkp(1), m, 0, 0, 0, 0); }},
        {"admin", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkAdminJobOpWindow(kZorbit, static_cast<KMOpType>(11), m, kEntity, app(4), 0); }},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.first);
        clearRules();
        // The zorbit rule in force blocks. The out-of-force rule of zorbit 3 plays no part.
        addZorbitRule(kZorbit, 0xFFFFF);
        addZorbitRule(3, 0xFFFFF, false);
        EvMessageContainer m = earlierMessage();
        EXPECT_FALSE(c.second(m_mgr, m));
        // Adding the entity's own rule, even out of force, makes the check run without consulting
        // the zorbit.
        addRule(1, kEntity, 0, 0xFFFFF, false);
        m = earlierMessage();
        EXPECT_TRUE(c.second(m_mgr, m));
        expectUntouched(m);
        // Rules of another entity or zorbit do not count.
        clearRules();
        // Rules keyed by a different entity or zorbit are ignored, so the check runs and leaves
        // the message alone.
        addRule(1, kEntity + 1, 0, 0xFFFFF);
        addZorbitRule(3, 0xFFFFF);
        EXPECT_TRUE(c.second(m_mgr, m));
        expectUntouched(m);
    }
}

TEST_F(OperationWindowChecks, AdministrativeJobsByOperationType)
{
    struct Case {
        int opType;
        unsigned long code;
        int id;
    };
    // Each admin operation type maps to an operation code and an id. Types 38 and 44 share an id,
    // and types 103 to 153 share both the code 0x10000 and the id.
    const Case cases[] = {
        {11, 32, 0x1300030D},      {13, 16, 0x1300030E},      {31, 64, 0x13000312},       {32, 128, 0x13000313},
        {33, 256, 0x13000314},     {38, 1024, 0x130003FF},    {44, 512, 0x130003FF},      {53, 2048, 0x13000494},
        {61, 0x40000, 0x130008A4}, {64, 0x4000, 0x130005A5},  {74, 0x8000, 0x130005E6},   {103, 0x10000, 0x1300077A},
        {112, 0x10000, 0x1300077A}, {130, 0x10000, 0x1300077A}, {143, 0x10000, 0x1300077A}, {152, 0x10000, 0x1300077A},
        {153, 0x10000, 0x1300077A},
    };
    const KMAppType t = app(45);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opType);
        const KMOpType op = static_cast<KMOpType>(c.opType);
        struct Level {
            int level;
            int id;
        };
        // Levels 0 to 3 block with the operation type's own id. Levels 7 and 8 use fixed ids that
        // are the same for every type.
        for (const Level& l : {Level{1, c.id}, Level{2, c.id}, Level{0, c.id}, Level{3, c.id}, Level{7, 0x13000851},
                               Level{8, 0x130008DF}}) {
            clearRules();
            addRuleAtLevel(l.level, 45, c.code);
            EvMessageContainer m = earlierMessage();
            EXPECT_FALSE(m_mgr.chkAdminJobOpWindow(kZorbit, op, m, kEntity, t, kGroup)) << l.level;
            expectBlocked(m, l.id);
        }
        clearRules();
        // The entity rule covers every other bit, so it does not apply. The zorbit rule then
        // decides with the same id as levels 0 to 3.
        addRuleAtLevel(1, 45, ~c.code & 0xFFFFF);
        addZorbitRule(kZorbit, c.code);
        EvMessageContainer m = earlierMessage();
        EXPECT_FALSE(m_mgr.chkAdminJobOpWindow(kZorbit, op, m, kEntity, t, kGroup));
        expectBlocked(m, c.id);
    }

    // Operation types without a window are never asked about.
    clearRules();
    // Rules that cover every bit at both the zorbit and the entity, for operation types that have
    // no mapping: these must still run and leave the message alone.
    addZorbitRule(kZorbit, 0xFFFFF);
    addRule(1, kEntity, 0, 0xFFFFF);
    for (int opType : {0, 4, 5, 14, 105, 4003}) {
        EvMessageContainer m = earlierMessage();
        EXPECT_TRUE(m_mgr.chkAdminJobOpWindow(kZorbit, static_cast<KMOpType>(opType), m, kEntity, t, kGroup)) << opType;
        expectUntouched(m);
    }
}

TEST_F(OperationWindowChecks, AdministrativeJobsAskTheEntityOnlyWithAnEntityAndTypeOrATrailingValue)
{
    const KMOpType auxCopy = static_cast<KMOpType>(104);
    struct Case {
        const char* what;
        KMOpType op;
        unsigned long entity;
        int appType;
        unsigned long trailing;
        bool entityAsked;
    };
    const Case cases[] = {
        {"entity and type", static_cast<KMOpType>(13), kEntity, 45, 0, true},
        {"no type", static_cast<KMOpType>(13), kEntity, 0, 0, false},
        {"no entity", static_cast<KMOpType>(13), 0, 45, 0, false},
        {"trailing value only", static_cast<KMOpType>(13), 0, 0, kGroup, true},
        {"104: entity passed as 0", auxCopy, kEntity, 45, 0, false},
        {"104 with a trailing value", auxCopy, kEntity, 45, kGroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An out-of-force rule at the entity and at the group: when the entity
        // is asked, the zorbit's rule in force is not.
        clearRules();
        // Every rule uses code 16, the code for op type 13. The entity, id-0 and group rules are
        // out of force, and only the zorbit rule is in force.
        addRule(1, kEntity, 0, 16, false);
        addRule(1, 0, 0, 16, false);
        addRule(7, kGroup, 0, 16, false);
        addZorbitRule(kZorbit, 16);
        EvMessageContainer m = earlierMessage();
        const bool ran = m_mgr.chkAdminJobOpWindow(kZorbit, c.op, m, c.entity, app(c.appType), c.trailing);
        // The entity's out-of-force rule counts as found only when a non-zero entity reaches the
        // question. Op 104 passes 0 in place of the entity, so even with a trailing value the
        // zorbit decides.
        if (c.entityAsked && c.entity != 0 && c.op != auxCopy) {
            EXPECT_TRUE(ran);
            expectUntouched(m);
        } else {
            // Nothing found at the entity itself: the zorbit decides.
            EXPECT_FALSE(ran);
            expectBlocked(m, 0x1300030E);
        }
        // A group rule in force blocks only when the entity was asked.
        clearRules();
        addRule(7, kGroup, 0, 16);
        m = earlierMessage();
        // A level-7 group rule in force blocks only when the entity question is asked with a
        // non-zero trailing value. For example, "entity and type" has trailing 0 and runs, while
        // "trailing value only" is blocked.
        EXPECT_EQ(!c.entityAsked || c.trailing == 0, m_mgr.chkAdminJobOpWindow(kZorbit, c.op, m, c.entity, app(c.appType), c.trailing));
    }

    // The second form blocks with the caller's id; the name plays no part.
    clearRules();
    // The second overload takes the operation code, a name and the id to block with directly.
    addRule(1, kEntity, 0, 0x100);
    EvMessageContainer m = earlierMessage();
    EXPECT_FALSE(m_mgr.chkAdminJobOpWindow(kZorbit, 0x100, nullptr, 0x13000999, m, kEntity, app(45), 0));
    expectBlocked(m, 0x13000999);
}

TEST_F(OperationWindowChecks, AuxiliaryCopiesOverTwoListsOfEntities)
{
    const KMAppType t = app(45);
    struct Rule {
        int level;
        unsigned long entity;
        bool inForce;
    };
    struct Case {
        const char* what;
        std::vector<unsigned long> first, second;
        unsigned long trailing;
        std::vector<Rule> rules;
        bool zorbitRule;
        int id;  // 0: allowed
    };
    const unsigned long a = 100, b = 101, c = 102;
    // Ids differ between the two lists at levels 1 and 2. A level-0 block uses the same id as the
    // zorbit. Whether the zorbit is asked depends on whether the last entity checked had a rule at
    // all: {b, a} ends on a, which has one, and {a, b} ends on b, which has none.
    const Case cases[] = {
        {"first list, level 1", {a}, {}, 0, {{1, a, true}}, false, 0x130007E0},
        {"first list, level 2", {a}, {}, 0, {{2, a, true}}, false, 0x130007DE},
        {"first list, level 0", {a}, {}, 0, {{0, 0, true}}, false, 0x1300030E},
        {"first list, level 7", {a}, {}, kGroup, {{7, kGroup, true}}, false, 0x130007DE},
        {"second list, level 1", {}, {b}, 0, {{1, b, true}}, false, 0x130007E1},
        {"second list, level 2", {}, {b}, 0, {{2, b, true}}, false, 0x130007DF},
        {"second list, level 0", {}, {b}, 0, {{0, 0, true}}, false, 0x1300030E},
        {"second list, level 3", {}, {b}, kGroup, {{3, kGroup, true}}, false, 0x130007DF},
        {"second list, level 7", {}, {b}, kGroup, {{7, kGroup, true}}, false, 0x1300081A},
        {"second list, level 8", {}, {b}, kGroup, {{8, kGroup, true}}, false, 0x130008D6},
        {"the first block ends the check", {a, b}, {c}, 0, {{1, a, true}, {1, c, true}}, false, 0x130007E0},
        {"an allowed id with a rule goes on", {a, b}, {}, 0, {{1, a, false}, {1, b, true}}, false, 0x130007E0},
        {"zero ids are skipped", {0}, {0}, 0, {{0, 0, true}}, false, 0},
        {"empty lists: only the zorbit", {}, {}, 0, {{0, 0, true}}, true, 0x1300030E},
        {"empty lists, no zorbit rule", {}, {}, 0, {}, false, 0},
        {"the group, level 7", {}, {}, kGroup, {{7, kGroup, true}}, false, 0x13000851},
        {"the group, level 8", {}, {}, kGroup, {{8, kGroup, true}}, false, 0x130008DF},
        {"the group, level 3", {}, {}, kGroup, {{3, kGroup, true}}, false, 0x1300030E},
        {"the group after an entity without a rule", {a}, {}, kGroup, {{8, kGroup, false}, {0, 0, false}}, true, 0x1300030E},
        {"last entity with a rule: no zorbit", {b, a}, {}, 0, {{1, a, false}}, true, 0},
        {"last entity without one: the zorbit", {a, b}, {}, 0, {{1, a, false}}, true, 0x1300030E},
        {"last of the second list decides", {a}, {b}, 0, {{1, b, false}}, true, 0},
        {"nothing anywhere", {a}, {b}, kGroup, {}, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clearRules();
        for (const Rule& r : k.rules)
            addRule(r.level, r.entity, r.level == 0 ? 45 : 0, 16, r.inForce);
        if (k.zorbitRule)
            addZorbitRule(kZorbit, 16);
        // The lists are copied into locals because the case table is const.
        std::vector<unsigned long> first = k.first, second = k.second;
        EvMessageContainer m = earlierMessage();
        const bool ran = m_mgr.chkAuxCopy2JobOpWindow(kZorbit, m, first, second, t, k.trailing);
        // A check runs exactly when the case expects no block.
        EXPECT_EQ(k.id == 0, ran);
        if (k.id == 0)
            expectUntouched(m);
        else
            expectBlocked(m, k.id);
    }
}

TEST_F(OperationWindowChecks, AStoreThatCannotAnswerNeverBlocks)
{
    std::vector<unsigned long> first{100}, second{101};
    // Checks covering every form in this file, each given non-zero ids, plus the zorbit-only forms
    // of admin and aux copy.
    const std::pair<const char*, Check> checks[] = {
        {"backup", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkBkpOpWindow(kZorbit, kEntity, app(45), bkp(1), m, 1, 2, 3, 4, false); }},
        {"restore", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkRstOpWindow(kZorbit, kEntity, app(45), m, 4); }},
        {"synthetic full", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkSynthFullOpWindow(kZorbit, kEntity, app(45), bkp(64), m, 1, 2, 3, 4); }},
        {"content indexing", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkOnlineContentIndexingOpWindow(kZorbit, kEntity, app(45), m, 1, 2, 3, 4); }},
        {"stubbing", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkStubbingOpWindow(kZorbit, kEntity, app(45), m, 1, 2, 3, 4); }},
        {"backup copy", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkBkpCopyOpWindow(kZorbit, kEntity, app(45), bkp(1), m, 1, 2, 3, 4); }},
        {"admin by type", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkAdminJobOpWindow(kZorbit, static_cast<KMOpType>(11), m, kEntity, app(45), 4); }},
        {"admin, zorbit only", [](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkAdminJobOpWindow(kZorbit, 32, "x", 0x1300030D, m, 0, app(0), 0); }},
        {"aux copy", [&](JMAppMgr& mgr, EvMessageContainer& m) { return mgr.chkAuxCopy2JobOpWindow(kZorbit, m, first, second, app(45), 4); }},
        {"aux copy, zorbit only", [](JMAppMgr& mgr, EvMessageContainer& m) { std::vector<unsigned long> none; return mgr.chkAuxCopy2JobOpWindow(kZorbit, m, none, none, app(45), 0); }},
    };
    // No rules at all: every check lets the job run.
    for (const auto& c : checks) {
        EvMessageContainer m = earlierMessage();
        EXPECT_TRUE(c.second(m_mgr, m)) << c.first;
        expectUntouched(m);
    }
    // With an unreadable store, every check must still run, leave the message alone and log
    // nothing.
    breakRuleStore();
    for (const auto& c : checks) {
        EvMessageContainer m = earlierMessage();
        EvLogCapture log;
        EXPECT_TRUE(c.second(m_mgr, m)) << c.first;
        expectUntouched(m);
        EXPECT_TRUE(log.empty()) << c.first;
    }
}

// Host threads ask at once, each on its own connection.
TEST_F(OperationWindowChecks, ThreadsAskAtOnce)
{
    // The entity rule covers restores (0x8) only, and the zorbit rule covers content indexing
    // (0x1000) only. A full backup (0x1) therefore matches neither rule.
    addRule(1, kEntity, 0, 0x8);
    addZorbitRule(kZorbit, 0x1000);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads each run 50 rounds. Every unexpected result adds 1 to wrong, so a clean run
    // ends at 0.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread makes its own manager, as the comment above requires.
            JMAppMgr mgr;
            for (int i = 0; i < 50; ++i) {
                EvMessageContainer m;
                // The restore must be blocked by the entity rule with the level-1 id of the
                // "other" group. Because of the short circuit, a check that ran counts once
                // without its id being read.
                wrong += mgr.chkRstOpWindow(kZorbit, kEntity, app(4), m, 0) || m.GetMessageID() != 0x13000501;
                // kEntity + 1 has no rule of its own, so the zorbit rule blocks content indexing
                // with the zorbit id.
                wrong += mgr.chkOnlineContentIndexingOpWindow(kZorbit, kEntity + 1, app(4), m, 0, 0, 0, 0) ||
                         m.GetMessageID() != 0x130004DA;
                // No rule covers the full backup, so it must run.
                wrong += !mgr.chkBkpOpWindow(kZorbit, kEntity, app(4), bkp(1), m, 0, 0, 0, 0, false);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
}
