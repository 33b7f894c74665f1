// Body of TM_GetAllJobOptions (@jobId): one row per option of the task the
// job was made from, as the task library keeps them (EvTask's option rows of
// the job id in mode 0), in the order they were stored: o_type, o_optionId,
// o_value (NULL when the option has no value). No row for a job without
// options. KMManageDBForJM::moveBkpTaskOptionsToJobOptions and
// moveRstTaskOptionsToJobOptions rely on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/task/EvTask.h"

namespace {

int allJobOptions(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* job = call.input("@jobId");
    if (!job || job->kind != kmdb::SqlLiteral::Integer)
        return DB_OK;
    for (const EvTaskOptionRow& option : EvTask::storedOptionRows(static_cast<unsigned long long>(job->i), 0)) {
        kmdb::SqlLiteral type, id, value;
        type.i = option.type;
        id.i = static_cast<long long>(option.optionId);
        if (option.value) {
            value.kind = kmdb::SqlLiteral::Text;
            value.text = *option.value;
        } else {
            value.kind = kmdb::SqlLiteral::Null;
        }
        call.rows.push_back({type, id, value});
    }
    return DB_OK;
}

} // namespace

bool kmdb_native_TM_GetAllJobOptions =
    kmdb::registerNativeProcedure("TM_GetAllJobOptions", "@jobId", allJobOptions, false);
