// Whether a job's operation may run now under the operation windows: the
// entity's rules first, then the zorbit's, and which message tells the user
// why a job is held.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "platform/opwindow/OperationWindowRule.h"
#include "platform/task/OpTypeNames.h"

namespace {

// Operation codes of the rule store.
constexpr unsigned long kOpFull = 0x1;
// Each code is a single bit passed as the operation argument of IsOperationAllowed; kOpOtherLevel
// serves backups not at a full level, and kOpAlternativeBackup replaces either one when the caller
// asks for an alternative backup.
constexpr unsigned long kOpOtherLevel = 0x2;
constexpr unsigned long kOpSynthFull = 0x4;
constexpr unsigned long kOpRestore = 0x8;
constexpr unsigned long kOpAuxCopy = 0x10;
constexpr unsigned long kOpContentIndexing = 0x1000;
constexpr unsigned long kOpAlternativeBackup = 0x2000;
constexpr unsigned long kOpBackupCopy = 0x40000;
constexpr unsigned long kOpStubbing = 0x80000;

// Message ids by the level at which the blocking rule was found; other
// holds every level not named (3 and above 8), zorbit the zorbit rule's.
struct LevelIds {
    // One message id per rule level; the level returned by the store selects the field through
    // idForLevel, and zorbit is used only when the zorbit's own rule blocks.
    int l0, l1, l2, l4, l5, l6, l7, l8, other, zorbit;
};

// Maps a rule level to its id; for example level 2 gives l2, while level 3 and level 9 both fall
// to other.
int idForLevel(const LevelIds& t, int level)
{
    switch (level) {
    case 0: return t.l0;
    case 1: return t.l1;
    case 2: return t.l2;
    case 4: return t.l4;
    case 5: return t.l5;
    case 6: return t.l6;
    case 7: return t.l7;
    case 8: return t.l8;
    default: return t.other;
    }
}

// App-type groups of the backup and restore tables.
enum Group { kGroupA, kGroupB, kGroupC, kGroupOther };

// The enumerator values are used directly as indexes into kFullBackupIds, kOtherBackupIds and
// kRestoreIds, so each of those arrays must keep four rows in the order A, B, C, other.
Group groupOf(KMAppType appType)
{
    switch (static_cast<int>(appType)) {
    case 45: case 56: case 57: case 58: case 66: case 73: case 82: case 83: case 89: case 90: case 124: case 131:
        return kGroupA;
    case 47: case 50:
        return kGroupB;
    case 67: case 68:
        return kGroupC;
    default:
        return kGroupOther;
    }
}

// Backups at the full levels (1, 0x20000, 0x40000), by group.
const LevelIds kFullBackupIds[] = {
    {0x13000302, 0x130004F7, 0x130004F6, 0x1300054E, 0x1300054F, 0x13000550, 0x1300081D, 0x130008DE, 0x1300031A, 0x13000302},
    {0x13000317, 0x130004FD, 0x130004FC, 0x13000554, 0x13000555, 0x13000556, 0x1300081E, 0x130008DD, 0x1300031B, 0x13000303},
    {0x13000376, 0x130004FB, 0x130004FA, 0x13000551, 0x13000552, 0x13000553, 0x13000811, 0x130008D5, 0x1300037A, 0x13000376},
    {0x13000315, 0x130004F3, 0x130004F2, 0x1300054B, 0x1300054C, 0x1300054D, 0x1300081C, 0x130008DC, 0x13000319, 0x13000301},
};

// Backups at every other level, by group (group C as for full backups).
const LevelIds kOtherBackupIds[] = {
    {0x13000302, 0x130004F9, 0x130004F8, 0x1300055A, 0x1300055B, 0x1300055C, 0x13000810, 0x130008E0, 0x13000308, 0x13000302},
    {0x13000303, 0x130004FF, 0x130004FE, 0x1300055D, 0x1300055E, 0x1300055F, 0x13000812, 0x130008D9, 0x13000309, 0x13000303},
    {0x13000376, 0x130004FB, 0x130004FA, 0x13000551, 0x13000552, 0x13000553, 0x13000811, 0x130008D5, 0x1300037A, 0x13000376},
    {0x13000301, 0x130004F5, 0x130004F4, 0x13000557, 0x13000558, 0x13000559, 0x1300080F, 0x130008D8, 0x13000307, 0x13000301},
};

// Restores, by group: levels 4 to 6 take the id of other.
const LevelIds kRestoreIds[] = {
    {0x13000305, 0x13000503, 0x13000502, 0x1300030B, 0x1300030B, 0x1300030B, 0x13000814, 0x130008E4, 0x1300030B, 0x13000305},
    {0x13000306, 0x13000507, 0x13000506, 0x1300030C, 0x1300030C, 0x1300030C, 0x13000816, 0x130008E3, 0x1300030C, 0x13000306},
    {0x13000377, 0x13000505, 0x13000504, 0x13000378, 0x13000378, 0x13000378, 0x13000815, 0x130008E6, 0x13000378, 0x13000377},
    {0x13000304, 0x13000501, 0x13000500, 0x1300030A, 0x1300030A, 0x1300030A, 0x13000813, 0x130008E5, 0x1300030A, 0x13000304},
};

// Only chkSynthFullOpWindow uses this table, and it never consults the zorbit, so the zorbit
// field, left 0, is not read.
const LevelIds kSynthFullIds = {0x13000318, 0x13000932, 0x13000933, 0x13000318, 0x13000318,
                                0x13000318, 0x13000817, 0x130008E7, 0x13000318, 0};
const LevelIds kContentIndexingIds = {0x130004DA, 0x13000509, 0x13000508, 0x13000560, 0x13000561,
                                      0x13000562, 0x13000818, 0x130008E2, 0x130004DB, 0x130004DA};
const LevelIds kStubbingIds = {0x1300087B, 0x13000879, 0x1300087A, 0x1300087D, 0x13000878,
                               0x1300087E, 0x1300087F, 0x130008DA, 0x1300087C, 0x1300087B};
// Backup copies share this one table for every app type and backup level.
const LevelIds kBackupCopyIds = {0x130007F3, 0x130007F2, 0x130007F4, 0x130007F5, 0x130007F6,
                                 0x130007F7, 0x13000819, 0x130008D7, 0x130007F3, 0x130007F8};

// Operation types of administrative jobs with a window: code and message id.
struct AdminOp {
    int opType;
    // The code passed to the rule store; several operation types share one code and message id,
    // for example 103, 112 and 130 all check 0x10000.
    unsigned long code;
    unsigned long messageId;
};
// Searched linearly and the first matching opType wins; an operation type not listed here is never
// held by a window.
const AdminOp kAdminOps[] = {
    {11, 32, 0x1300030D},      {13, 16, 0x1300030E},      {31, 64, 0x13000312},      {32, 128, 0x13000313},
    {33, 256, 0x13000314},     {38, 1024, 0x130003FF},    {44, 512, 0x130003FF},     {53, 2048, 0x13000494},
    {61, 0x40000, 0x130008A4}, {64, 0x4000, 0x130005A5},  {74, 0x8000, 0x130005E6},  {103, 0x10000, 0x1300077A},
    {112, 0x10000, 0x1300077A}, {130, 0x10000, 0x1300077A}, {143, 0x10000, 0x1300077A}, {152, 0x10000, 0x1300077A},
    {153, 0x10000, 0x1300077A}, {104, 16, 0x1300030E},
};

// Only these three level values count as full; every other level, 0 included, takes kOpOtherLevel
// and the other-level table.
bool isFullLevel(KMBkpLevel level)
{
    const int l = static_cast<int>(level);
    return l == 1 || l == 0x20000 || l == 0x40000;
}

unsigned long typeArg(KMAppType appType) { return static_cast<unsigned long>(static_cast<int>(appType)); }

// Returns false so callers can end with return block(...) as their blocked answer; the message
// carries the chosen id and the operation-window type.
bool block(EvMessageContainer& message, int id)
{
    message.SetMessageID(id, true);
    message.SetMessageType(EV_MESSAGE_TYPE_OPERATION_WINDOW);
    return false;
}

// One answer of the entity form.
struct EntityAnswer {
    int rc = 0;
    // The defaults mean allowed, with no rule at the entity, until the store fills them.
    bool allowed = true;
    bool foundAtEntity = false;
    int level = 0;
};

EntityAnswer askEntity(OperationWindowRule& store, unsigned long entityId, KMAppType appType, unsigned long code,
                       unsigned long id1, unsigned long id2, unsigned long id3, unsigned long trailingValue)
{
    EntityAnswer a;
    // Starts at level 0, so a level the store does not write reads back as 0.
    OpwindowRuleLevel level = static_cast<OpwindowRuleLevel>(0);
    a.rc = store.IsOperationAllowed(entityId, typeArg(appType), code, id1, id2, id3, a.allowed, a.foundAtEntity,
                                    level, nullptr, nullptr, static_cast<long>(trailingValue));
    a.level = static_cast<int>(level);
    return a;
}

// True when the zorbit form lets the operation run or cannot answer.
bool zorbitAllows(OperationWindowRule& store, unsigned long zorbitId, unsigned long code)
{
    bool allowed = true;
    return store.IsOperationAllowed(zorbitId, code, allowed, nullptr, nullptr, 0) != 0 || allowed;
}

// The entity first; the zorbit only when the entity has no rule of its own.
bool entityThenZorbit(unsigned long zorbitId, unsigned long entityId, KMAppType appType, unsigned long code,
                      unsigned long id1, unsigned long id2, unsigned long id3, unsigned long trailingValue,
                      const LevelIds& ids, EvMessageContainer& message)
{
    OperationWindowRule store;
    // The order matters: a store error lets the operation run; a blocking entity rule picks its
    // message by level; an entity rule that allows ends the check, so the zorbit cannot override
    // it; only with no entity rule is the zorbit asked. For example, an entity with no rule and a
    // zorbit that blocks yields ids.zorbit.
    const EntityAnswer a = askEntity(store, entityId, appType, code, id1, id2, id3, trailingValue);
    if (a.rc != 0)
        return true;
    if (!a.allowed)
        return block(message, idForLevel(ids, a.level));
    if (a.foundAtEntity)
        return true;
    if (zorbitAllows(store, zorbitId, code))
        return true;
    return block(message, ids.zorbit);
}

}  // namespace

bool JMAppMgr::chkBkpOpWindow(unsigned long zorbitId, unsigned long entityId, KMAppType appType, KMBkpLevel bkpLevel,
                              EvMessageContainer& message, unsigned long furtherId1, unsigned long furtherId2,
                              unsigned long furtherId3, unsigned long trailingValue, bool alternative)
{
    const bool full = isFullLevel(bkpLevel);
    // An alternative backup uses its own code, but the table is still chosen by whether the level
    // is full. For example, level 0x20000 with app type 47 is full, checks kOpFull and uses
    // kFullBackupIds[kGroupB], so a block at level 5 sets 0x13000555.
    const unsigned long code = alternative ? kOpAlternativeBackup : full ? kOpFull : kOpOtherLevel;
    const LevelIds& ids = (full ? kFullBackupIds : kOtherBackupIds)[groupOf(appType)];
    return entityThenZorbit(zorbitId, entityId, appType, code, furtherId1, furtherId2, furtherId3, trailingValue, ids,
                            message);
}

bool JMAppMgr::chkRstOpWindow(unsigned long zorbitId, unsigned long entityId, KMAppType appType,
                              EvMessageContainer& message, unsigned long trailingValue)
{
    // Restores carry no further ids, so zeros are passed for all three.
    return entityThenZorbit(zorbitId, entityId, appType, kOpRestore, 0, 0, 0, trailingValue,
                            kRestoreIds[groupOf(appType)], message);
}

// Only the entity is asked: the zorbit id and backup level are ignored, a store error or an
// allowing answer returns true, and no zorbit rule is consulted.
bool JMAppMgr::chkSynthFullOpWindow(unsigned long, unsigned long entityId, KMAppType appType, KMBkpLevel,
                                    EvMessageContainer& message, unsigned long furtherId1, unsigned long furtherId2,
                                    unsigned long furtherId3, unsigned long trailingValue)
{
    OperationWindowRule store;
    const EntityAnswer a =
        askEntity(store, entityId, appType, kOpSynthFull, furtherId1, furtherId2, furtherId3, trailingValue);
    if (a.rc != 0 || a.allowed)
        return true;
    // Levels other than 0, 1, 2, 7 and 8 are logged but still blocked; idForLevel gives them their
    // table field, so level 3 sets 0x13000318.
    if (a.level != 0 && a.level != 1 && a.level != 2 && a.level != 7 && a.level != 8)
        m_event.DebugJob(kAppMgrTag, 0, "Unsupported operation window for synthetic full - oplevel [%d].", a.level);
    return block(message, idForLevel(kSynthFullIds, a.level));
}

bool JMAppMgr::chkOnlineContentIndexingOpWindow(unsigned long zorbitId, unsigned long entityId, KMAppType appType,
                                                EvMessageContainer& message, unsigned long furtherId1,
                                                unsigned long furtherId2, unsigned long furtherId3,
                                                unsigned long trailingValue)
{
    // Content indexing, stubbing and backup copy each use one table for all app types, unlike
    // backups and restores.
    return entityThenZorbit(zorbitId, entityId, appType, kOpContentIndexing, furtherId1, furtherId2, furtherId3,
                            trailingValue, kContentIndexingIds, message);
}

bool JMAppMgr::chkStubbingOpWindow(unsigned long zorbitId, unsigned long entityId, KMAppType appType,
                                   EvMessageContainer& message, unsigned long furtherId1, unsigned long furtherId2,
                                   unsigned long furtherId3, unsigned long trailingValue)
{
    return entityThenZorbit(zorbitId, entityId, appType, kOpStubbing, furtherId1, furtherId2, furtherId3,
                            trailingValue, kStubbingIds, message);
}

bool JMAppMgr::chkBkpCopyOpWindow(unsigned long zorbitId, unsigned long entityId, KMAppType appType, KMBkpLevel,
                                  EvMessageContainer& message, unsigned long furtherId1, unsigned long furtherId2,
                                  unsigned long furtherId3, unsigned long trailingValue)
{
    return entityThenZorbit(zorbitId, entityId, appType, kOpBackupCopy, furtherId1, furtherId2, furtherId3,
                            trailingValue, kBackupCopyIds, message);
}

bool JMAppMgr::chkAdminJobOpWindow(unsigned long zorbitId, KMOpType opType, EvMessageContainer& message,
                                   unsigned long entityId, KMAppType appType, unsigned long trailingValue)
{
    const int type = static_cast<int>(opType);
    for (const AdminOp& op : kAdminOps) {
        if (op.opType != type)
            continue;
        const std::string name = getOpTypeName(type);
        // Operation type 104 checks with entity id 0, so for it the entity is asked only when
        // trailingValue is non-zero; otherwise the check goes straight to the zorbit.
        return chkAdminJobOpWindow(zorbitId, static_cast<int>(op.code), name.c_str(), op.messageId, message,
                                   type == 104 ? 0 : entityId, appType, trailingValue);
    }
    // No row matched, so the operation is allowed.
    return true;
}

bool JMAppMgr::chkAdminJobOpWindow(unsigned long zorbitId, int operation, const char*,
                                   unsigned long blockedMessageId, EvMessageContainer& message,
                                   unsigned long entityId, KMAppType appType, unsigned long trailingValue)
{
    const unsigned long code = static_cast<unsigned long>(operation);
    OperationWindowRule store;
    bool foundAtEntity = false;
    // The entity is asked only when both its id and app type are non-zero, or when trailingValue
    // is set; for example entity 5 with app type 0 and trailingValue 0 skips it, and only the
    // zorbit decides.
    if ((entityId != 0 && static_cast<int>(appType) != 0) || trailingValue != 0) {
        const EntityAnswer a = askEntity(store, entityId, appType, code, 0, 0, 0, trailingValue);
        if (a.rc != 0)
            return true;
        // Levels 7 and 8 have fixed ids of their own; every other level uses the id the caller
        // passed.
        if (!a.allowed)
            return block(message, a.level == 7   ? 0x13000851
                                  : a.level == 8 ? 0x130008DF
                                                 : static_cast<int>(blockedMessageId));
        foundAtEntity = a.foundAtEntity;
    }
    if (foundAtEntity)
        return true;
    if (zorbitAllows(store, zorbitId, code))
        return true;
    return block(message, static_cast<int>(blockedMessageId));
}

// Checks the first list and then the second list of ids with the auxiliary-copy code; zero ids are
// skipped, the first blocking rule ends the call with an id chosen by list and level, and any
// store error allows the job at once.
bool JMAppMgr::chkAuxCopy2JobOpWindow(unsigned long zorbitId, EvMessageContainer& message,
                                      std::vector<unsigned long>& firstIds, std::vector<unsigned long>& secondIds,
                                      KMAppType appType, unsigned long trailingValue)
{
    OperationWindowRule store;
    bool lastFoundAtEntity = false;
    for (unsigned long id : firstIds) {
        if (id == 0)
            continue;
        const EntityAnswer a = askEntity(store, id, appType, kOpAuxCopy, 0, 0, 0, trailingValue);
        if (a.rc != 0)
            return true;
        if (!a.allowed)
            return block(message, a.level == 1 ? 0x130007E0 : a.level == 0 ? 0x1300030E : 0x130007DE);
        // Overwritten for each id asked, so only the last non-zero id across both lists decides
        // whether the zorbit is later skipped.
        lastFoundAtEntity = a.foundAtEntity;
    }
    for (unsigned long id : secondIds) {
        if (id == 0)
            continue;
        const EntityAnswer a = askEntity(store, id, appType, kOpAuxCopy, 0, 0, 0, trailingValue);
        if (a.rc != 0)
            return true;
        if (!a.allowed) {
            switch (a.level) {
            case 1: return block(message, 0x130007E1);
            case 7: return block(message, 0x1300081A);
            case 8: return block(message, 0x130008D6);
            case 0: return block(message, 0x1300030E);
            default: return block(message, 0x130007DF);
            }
        }
        lastFoundAtEntity = a.foundAtEntity;
    }
    // With no rule at the last entity, a non-zero trailingValue gets its own check with entity id
    // 0 before the zorbit is asked.
    if (!lastFoundAtEntity && trailingValue != 0) {
        const EntityAnswer a = askEntity(store, 0, appType, kOpAuxCopy, 0, 0, 0, trailingValue);
        if (a.rc != 0)
            return true;
        if (!a.allowed)
            return block(message, a.level == 7 ? 0x13000851 : a.level == 8 ? 0x130008DF : 0x1300030E);
        lastFoundAtEntity = a.foundAtEntity;
    }
    if (lastFoundAtEntity)
        return true;
    if (zorbitAllows(store, zorbitId, kOpAuxCopy))
        return true;
    // A zorbit block always uses this same id, whatever the lists held.
    return block(message, 0x1300030E);
}
