/*
 * Declares the KMDB binding for JMGetMAWithIndexCache, which sends one quoted text and lists no
 * result columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The whole result is read as one XML text: no declared columns.
#define JMGetMAWithIndexCache_COLUMNS(COL)

// Built from an empty column macro, the row struct still uses member-wise copying.
KMDB_ROW_STRUCT(JMGetMAWithIndexCache, JMGetMAWithIndexCache_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetMAWithIndexCache_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetMAWithIndexCache);
    static constexpr const char* name = "JMGetMAWithIndexCache";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetMAWithIndexCache";
    static constexpr const char* procStamp = "00010006007200030000";
    // columnList and structDef are empty, in step with the column macro that lists nothing.
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    // The only slot is a quoted '%s' for the class's kmdb::InText argument.
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(JMGetMAWithIndexCache);

// Input: the request XML.
class JMGetMAWithIndexCache : public KMDBProcedure<JMGetMAWithIndexCache_def, JMGetMAWithIndexCache_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetMAWithIndexCache);
