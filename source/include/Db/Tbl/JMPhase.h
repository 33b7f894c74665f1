/*
 * Declares JMPhase, the phase definitions of an operation table. For each phase it holds a name,
 * task count, start and control exec strings, restart settings, timeouts, interruption handling
 * and a running-time limit, numbered by the serial id. Rows refer to their JMOpTable row by
 * opTableId under a false flag. The opTableId, phase index lists one operation's phases in phase
 * order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMPhase_COLUMNS(COL) \
    COL(id, i) \
    COL(opTableId, i) \
    COL(phase, i) \
    COL(name, s, 65) \
    COL(numTasks, i) \
    COL(startFrom, i) \
    COL(startExec, s, 51) \
    COL(restartable, i) \
    COL(restartPhase, i) \
    COL(maxRestarts, i) \
    COL(restartInterval, i) \
    COL(controlFrom, i) \
    COL(controlExec, s, 51) \
    COL(controlMechanism, i) \
    COL(cleanupTimeout, i) \
    COL(preemptable, i) \
    COL(OnPhaseInterruption, s, 257) \
    COL(OnInterruptionResume, i) \
    COL(phaseType, b) \
    COL(updateTimeout, i) \
    COL(enableTotalRunningTime, i) \
    COL(totalRunningTime, i) \
    COL(killJobIfRunningTimeExpires, i)

KMDB_ROW_STRUCT(JMPhase, JMPhase_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMPhase_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMPhase);
    static constexpr const char* name = "JMPhase";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMPhase";
    static constexpr const char* revision = "1.20.274.3";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, opTableId, phase, name, numTasks, startFrom, startExec, restartable, restartPhase, maxRestarts, restartInterval, controlFrom, controlExec, controlMechanism, cleanupTimeout, preemptable, OnPhaseInterruption, OnInterruptionResume, phaseType, updateTimeout, enableTotalRunningTime, totalRunningTime, killJobIfRunningTimeExpires";
    /* Fixed strings appear as s with the buffer size given to COL: s65 for name, s51 for startExec
       and controlExec, and s257 for OnPhaseInterruption; phaseType, the nineteenth column, is the
       only b. */
    static constexpr const char* structDef = "i|i|i|s65|i|i|s51|i|i|i|i|i|s51|i|i|i|s257|i|b|i|i|i|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    /* With the false flag a phase does not go with its JMOpTable row, like the task links in
       JMJobTaskLink. */
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMOpTable", {{"opTableId", "id"}}, false}
    };
    /* Lets one operation table's phases be read by phase number; for example, opTableId 5 with
       phase 2 is a direct lookup. */
    static constexpr const char* indexes[] = {"opTableId, phase"};
};
KMDB_SCHEMA_CLASS(JMPhase);

class JMPhase : public KMDBTable<JMPhase_def, JMPhase_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMPhase);
