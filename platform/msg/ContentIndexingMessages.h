#pragma once
// The tagged messages of content-indexing jobs: the details an information-
// management job's XML carries, and the request for the media agent that
// holds a job's index cache.
#include "platform/msg/Messages.h"

namespace JobManager {
// Field 3 of AdminJobDetailsXml: the details of an information-management
// job; its field 2 is the job's content-indexing cloud.
WX_MESSAGE_CLASS(JobManager, 21, InfoMgmtJobDetails, 185);
// A content-indexing cloud: 1 its id.
WX_MESSAGE_CLASS(JobManager, 21, ContentIndexCloudInfo, 138);
// Which media agent holds the index cache of a backup set: (1, 1) the
// backup set. Answered by MAWithTheIndexCacheResp: (1, 1) the media agent's
// client id, (2, 2) its client name, (3, 3) its host name.
WX_MESSAGE_CLASS(JobManager, 21, MAWithTheIndexCacheReq, 980);
}  // namespace JobManager
