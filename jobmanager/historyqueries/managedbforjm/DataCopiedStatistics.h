#pragma once
// Types of the data-copied statistics topic of KMManageDBForJM.

// What a job copied to one storage-policy copy, as the host reads it.
struct JMNWDataProcessed {
    long long copyId = 0;
    char copyName[260] = {};  // zero-terminated; a longer name is cut
    long long bytesXferred = 0;
    long long mediaUsageTime = 0;
};
