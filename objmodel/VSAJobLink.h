#pragma once
// The link of an application-aware child job to its virtual-server parent job.
#include "platform/db/AdaptersBase.h"

struct VSAJobLinkInfo {
    long long parentJobId = 0;   // below 1: no parent job
    long long childJobId = 0;
    int zorbitId = 2;            // the local zorbit's id in the job tables
    int parentAppId = 0;         // below 1: none found
    int childAppId = 0;
    int flags = 0;
};

class App_JMVSAAppJobLink : public AdaptersBase {
public:
    App_JMVSAAppJobLink() = default;
    ~App_JMVSAAppJobLink() override = default;

    // The link of the child job in the zorbit (childAppId 0: of any child
    // application). 0 with info filled from the link, or reset to its defaults
    // (parent job 0) when the job has none; otherwise the database code, with
    // info untouched and the error text set. tran: a DBtran* or null.
    int getParentJobInfoForGivenChildJob(long long childJobId, int childAppId, VSAJobLinkInfo& info, int zorbitId,
                                         void* tran);
};
