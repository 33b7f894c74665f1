#pragma once
// Types of the download rows of software-update jobs.
#include "Db/Tbl/JMFerlinDownloadStatus.h"

#include <vector>

// The download status of an update file; stored and compared as a number.
enum KMFerlinDownloadStatus : int {};
