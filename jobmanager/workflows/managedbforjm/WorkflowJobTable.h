#pragma once
// Types of the workflow job table topic of KMManageDBForJM: the submit status
// of a workflow row, the materialize list, the family's row struct.
#include "platform/records/ArchRecords.h"
#include "platform/records/KMTypes.h"

#include <list>
#include <vector>

class DBtran;
struct JMJobWF_t;

// Submit status of a workflow row. The library itself relies on the three
// values named here; any other value is the host's and is stored unchanged.
enum KMWFJobSubmitStatus : int {
    KM_WF_JOB_NOT_SUBMITTED = 0,  // inserted, child not yet submitted
    KM_WF_JOB_SUBMITTED = 1,      // child submitted and starting
    KM_WF_JOB_HANDED_OVER = 2,    // handed to a child that took over another processed job
};
