#pragma once
// How the agent-specific entities read and write their settings. A setting
// never set reads as its default (0, false, empty) as long as the entity has
// a configuration row; an entity without one answers KM_PROP_NOT_FOUND, a
// stored text that is not a number KM_PROP_BAD_VALUE, else the database
// code. The output is written only on 0.
#include "objmodel/ConfigProps.h"

#include <string>

namespace kmobj {

// 0 when the entity has its configuration row (subclient: APP_Application,
// instance: APP_InstanceName, backup set: APP_BackupSetName, client:
// APP_Client), KM_PROP_NOT_FOUND when not, else the database code.
int entityExists(PropOwner owner, unsigned long id, void* tran);

int readSetting(PropOwner owner, unsigned long id, const char* name, std::string& value, void* tran);
int readSetting(PropOwner owner, unsigned long id, const char* name, long long& value, void* tran);
// A switch: on when the value is a non-zero number.
int readSetting(PropOwner owner, unsigned long id, const char* name, bool& value, void* tran);

// A number as it stood at asOf (seconds; 0: the current value), with the
// results of readSetting.
int readSettingAsOf(PropOwner owner, unsigned long id, const char* name, long long& value, long long asOf,
                    void* tran);

// A number narrowed to the caller's type.
template <class Number>
int readNumberSetting(PropOwner owner, unsigned long id, const char* name, Number& value, void* tran)
{
    long long v = 0;
    const int rc = readSetting(owner, id, name, v, tran);
    if (rc == 0)
        value = static_cast<Number>(v);
    return rc;
}

// Writes only for an entity that exists; removing also when none was set.
int writeSetting(PropOwner owner, unsigned long id, const char* name, long long value, void* tran);
int clearSetting(PropOwner owner, unsigned long id, const char* name, void* tran);

}  // namespace kmobj
