// Body of JMAddVmProp (@jobId, @zorbitId, @vmClientId, @attrName, @attrType,
// @attrVal, @clientJobId): adds one property row of a virtual machine in a
// job to APP_VMProp and answers one row, errorCode 0. A row the table refuses
// (no JMJobStats row of the job) fails the call with the database's error:
// the library never reads errorCode. JMVMProp::InsertProperty relies on it.
// Native rather than a batch: one statement, run as the caller runs it (in
// its transaction, or on its own), so a store of a virtual machine's
// properties pays an insert per property and nothing around it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

namespace {

const char* const kInputs[] = {"@jobId", "@zorbitId", "@vmClientId", "@attrName", "@attrType", "@attrVal",
                               "@clientJobId"};

int addVmProp(kmdb::NativeCall& call)
{
    std::vector<std::pair<std::string, kmdb::SqlLiteral>> args;
    args.reserve(sizeof kInputs / sizeof kInputs[0]);
    for (const char* name : kInputs) {
        const kmdb::SqlLiteral* v = call.input(name);
        if (!v)
            return DB_BAD_INPUT;
        args.emplace_back(name, *v);
    }
    const int rc = call.query("INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, "
                              "ClientJobId) VALUES (@jobId, @zorbitId, @vmClientId, @attrName, @attrType, @attrVal, "
                              "@clientJobId)",
                              args);
    if (rc != DB_OK)
        return rc;
    call.rows.push_back({kmnative::integer(0)});
    return DB_OK;
}

}  // namespace

// One statement: atomic by itself, so no unit of its own around it.
bool kmdb_native_JMAddVmProp = kmdb::registerNativeProcedure(
    "JMAddVmProp", "@jobId, @zorbitId, @vmClientId, @attrName, @attrType, @attrVal, @clientJobId", addVmProp, false);
