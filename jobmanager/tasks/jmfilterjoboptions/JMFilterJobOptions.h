#pragma once
// Filters that take out of a job's option message, in place, the options
// that do not apply to the job's kind of operation, agent type or backup set,
// before the message goes to the job. JobOptionsFilterer picks the filters
// for a job and runs them in order. Results: 0 done, greater than 0 failed.
#include "platform/event/EvEvent.h"
#include "platform/msg/Messages.h"

#include <vector>

class JobOptionsFilter {
public:
    JobOptionsFilter(int jobId, int opType, int appType) : m_jobId(jobId), m_opType(opType), m_appType(appType) {}
    // The filterer deletes its filters through this base.
    virtual ~JobOptionsFilter() = default;

    virtual int FilteredJobOptions(TMMsg::JobOption* jobOption) = 0;

protected:
    int m_jobId;
    int m_opType;
    int m_appType;
};

// Filters chosen by the job's category.
class JobTypeJobOptionsFilter : public JobOptionsFilter {
public:
    JobTypeJobOptionsFilter(int jobId, int opType, int appType) : JobOptionsFilter(jobId, opType, appType) {}
};

// Filters chosen by the job's agent type.
class AppTypeJobTypeJobOptionsFilter : public JobOptionsFilter {
public:
    AppTypeJobTypeJobOptionsFilter(int jobId, int opType, int appType) : JobOptionsFilter(jobId, opType, appType) {}
};

// Leaves the message as it is.
class DefaultJobOptionsFilter : public JobOptionsFilter {
public:
    DefaultJobOptionsFilter(int jobId, int opType, int appType) : JobOptionsFilter(jobId, opType, appType) {}
    int FilteredJobOptions(TMMsg::JobOption* jobOption) override;
};

// Backups: incremental switches of agents without synthetic fulls, and mount
// points and granular recovery where the agent does not take them.
class BackupJobOptionsFilter : public JobTypeJobOptionsFilter {
public:
    BackupJobOptionsFilter(int jobId, int opType, int appType) : JobTypeJobOptionsFilter(jobId, opType, appType) {}
    int FilteredJobOptions(TMMsg::JobOption* jobOption) override;
};

// Administrative jobs: operation type 80 carries no backup options.
class AdminJobOptionsFilter : public JobTypeJobOptionsFilter {
public:
    AdminJobOptionsFilter(int jobId, int opType, int appType) : JobTypeJobOptionsFilter(jobId, opType, appType) {}
    int FilteredJobOptions(TMMsg::JobOption* jobOption) override;
};

// SharePoint documents (agent type 78): log and synthetic-full switches that
// its backups do not take.
class MSSharepointDocV2JobOptionsFilter : public AppTypeJobTypeJobOptionsFilter {
public:
    MSSharepointDocV2JobOptionsFilter(int jobId, int opType, int appType)
        : AppTypeJobTypeJobOptionsFilter(jobId, opType, appType)
    {
    }
    int FilteredJobOptions(TMMsg::JobOption* jobOption) override;
    virtual int BackupFilteredJobOptions(TMMsg::JobOption* jobOption);
};

class JobTypeJobOptionsFilterFactory {
public:
    // A new filter, owned by the caller, for the job's category: backup,
    // administrative, or (restore) the default one.
    static JobOptionsFilter* GetJobOptionsFilter(int jobId, int opType, int appType);
};

class AppTypeJobOptionsFilterFactory {
public:
    // A new filter, owned by the caller: the SharePoint documents one for
    // agent type 78, else the default one.
    static JobOptionsFilter* GetJobOptionsFilter(int jobId, int opType, int appType);
};

class JobOptionsFilterer {
public:
    JobOptionsFilterer(int jobId, int opType, int appType);
    ~JobOptionsFilterer();
    // Owns its filters: a copy would delete them twice.
    JobOptionsFilterer(const JobOptionsFilterer&) = delete;
    JobOptionsFilterer& operator=(const JobOptionsFilterer&) = delete;

    // Runs every filter on the message in place; a failing filter is logged
    // and the next one still runs. The last filter's result; 0 for null.
    int filterXml(TMMsg::JobOption* jobOption);

    const std::vector<JobOptionsFilter*>& getFilters() const { return m_filters; }

private:
    std::vector<JobOptionsFilter*> m_filters;
    int m_jobId;
    int m_opType;
    int m_appType;
    EvEvent* m_event;
};
