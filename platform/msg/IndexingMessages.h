#pragma once
// The tagged messages of the archive-index parameters of a job and of the
// index servers of an index database.
#include "platform/msg/Messages.h"

namespace JobManager {
// Valid archive files and media agents of a job (the procedure's XML).
WX_MESSAGE_CLASS(JobManager, 21, ValidAFsAndMasForJob, 168);
// What the indexing side of a backup job is handed.
WX_MESSAGE_CLASS(JobManager, 21, ArchiveIndexParam, 975);
}  // namespace JobManager

namespace App {
// One index server of an index database: 1 client name, 2 host name, 9 and
// 10 its two ports.
WX_MESSAGE_CLASS(App, 30, IdxServerNode, 501);
}  // namespace App
