#pragma once
// A backup request as the job manager receives it; the library reads it
// field by field and owns none of its texts.

struct JMNWBkpReq90 {
    const char* appNumber = nullptr;  // application number "zorbit:application"
    int symbolic = 0;
    int number = 0;
    int userId = 0;
    int opType = 0;
    const char* appArgs = nullptr;
    int initFrom = 0;
    int nStreams = 0;
    int bkpLevel = 0;
    int indexOverride = 0;
    int startNewMedia = 0;
    long long bkpTaskId = 0;
    long long taskLinkId = 0;  // the request's job-task link; 0 when it has none
};
