#pragma once
// Records of the archive layer that cross the library's interfaces.
#include <vector>

// One job the archive layer offers a workflow to materialize: the processed
// job, its zorbit, its application and the storage policy to copy it with.
struct ArchGetJobsToMaterialize_t {
    int zorbitId = 0;
    int jobId = 0;
    int archGroupId = 0;
    int appId = 0;
};

using GetJobsToMaterializeRet_t = std::vector<ArchGetJobsToMaterialize_t>;
