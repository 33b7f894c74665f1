// The filterer: which filters a job gets, and running them over its options.
#include "jobmanager/tasks/jmfilterjoboptions/JMFilterJobOptions.h"

#include "jobmanager/KMManageDBForJM.h"

#include <memory>
#include <string>

// Picks the filter by the job category of the operation type: category 1 gets the backup filter, 3
// the admin filter, any other the default one; the caller owns the returned object.
JobOptionsFilter* JobTypeJobOptionsFilterFactory::GetJobOptionsFilter(int jobId, int opType, int appType)
{
    switch (KMManageDBForJM::getJobCategoryFromOpType(static_cast<KMOpType>(opType))) {
    case 1:
        return new BackupJobOptionsFilter(jobId, opType, appType);
    case 3:
        return new AdminJobOptionsFilter(jobId, opType, appType);
    default:
        return new DefaultJobOptionsFilter(jobId, opType, appType);
    }
}

JobOptionsFilter* AppTypeJobOptionsFilterFactory::GetJobOptionsFilter(int jobId, int opType, int appType)
{
    // Only app type 78 has its own filter; every other app type gets the default.
    if (appType == 78)
        return new MSSharepointDocV2JobOptionsFilter(jobId, opType, appType);
    return new DefaultJobOptionsFilter(jobId, opType, appType);
}

JobOptionsFilterer::JobOptionsFilterer(int jobId, int opType, int appType)
    : m_jobId(jobId), m_opType(opType), m_appType(appType), m_event(nullptr)
{
    // Each allocation is held by a unique_ptr until all have succeeded, and reserve runs before
    // the push_backs so they cannot throw after a release; a failure part-way frees what was
    // already made.
    std::unique_ptr<EvEvent> event(new EvEvent);
    std::unique_ptr<JobOptionsFilter> byJobType(JobTypeJobOptionsFilterFactory::GetJobOptionsFilter(jobId, opType, appType));
    std::unique_ptr<JobOptionsFilter> byAppType(AppTypeJobOptionsFilterFactory::GetJobOptionsFilter(jobId, opType, appType));
    m_filters.reserve(2);
    m_filters.push_back(byJobType.release());
    m_filters.push_back(byAppType.release());
    m_event = event.release();
}

JobOptionsFilterer::~JobOptionsFilterer()
{
    for (JobOptionsFilter* filter : m_filters)
        delete filter;
    m_filters.clear();
    delete m_event;
}

int JobOptionsFilterer::filterXml(TMMsg::JobOption* jobOption)
{
    const char* const tag = "filterXml";
    if (!jobOption) {
        m_event->Error(tag, " jobOption is NULL. So not filtering.");
        return 0;
    }
    // The whole message is only written out when the line will be kept.
    const bool trace = EvDebug::isEnabled(7);
    std::string text;
    if (trace) {
        jobOption->serialize(text, false);
        m_event->DebugLvl(7, tag, "[0] Xml before filtering : [%s]", text.c_str());
    }
    int result = 0;
    // Filters run in order, job-type first, on the same object, so the app-type filter sees the
    // job-type filter's changes; a positive result is logged but does not stop the loop.
    for (size_t i = 0; i < m_filters.size(); ++i) {
        if (trace) {
            jobOption->serialize(text, false);
            m_event->DebugLvl(7, tag, "[%lu] Xml before filtering : [%s]", static_cast<unsigned long>(i), text.c_str());
        }
        result = m_filters[i]->FilteredJobOptions(jobOption);
        if (result > 0)
            m_event->Error(tag, " i = %lu. Error [%d] in filtering job options", static_cast<unsigned long>(i), result);
    }
    if (trace) {
        jobOption->serialize(text, false);
        m_event->DebugLvl(7, tag, "Xml after filtering : [%s]", text.c_str());
    }
    // Only the last filter's result is returned.
    return result;
}
