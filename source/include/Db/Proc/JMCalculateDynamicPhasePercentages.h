/*
 * Declares JMCalculateDynamicPhasePercentages, which takes eight integer inputs. It returns a row
 * of two text columns, dynamicPhasePercentages and dynamicPhaseTimings, each sized 2049.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCalculateDynamicPhasePercentages_COLUMNS(COL) \
    COL(dynamicPhasePercentages, s, 2049) \
    COL(dynamicPhaseTimings, s, 2049)

KMDB_ROW_STRUCT(JMCalculateDynamicPhasePercentages, JMCalculateDynamicPhasePercentages_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCalculateDynamicPhasePercentages_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCalculateDynamicPhasePercentages);
    static constexpr const char* name = "JMCalculateDynamicPhasePercentages";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCalculateDynamicPhasePercentages";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "dynamicPhasePercentages, dynamicPhaseTimings";
    /* A sized text column is written as s followed by its size, so s, 2049 in the COLUMNS list
       becomes s2049 here. The two places must change together. */
    static constexpr const char* structDef = "s2049|s2049|";
    /* Eight %d placeholders, one for each of the eight kmdb::InInt template arguments. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMCalculateDynamicPhasePercentages);

class JMCalculateDynamicPhasePercentages : public KMDBProcedure<JMCalculateDynamicPhasePercentages_def, JMCalculateDynamicPhasePercentages_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCalculateDynamicPhasePercentages);
