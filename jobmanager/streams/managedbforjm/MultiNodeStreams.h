#pragma once
// Types of the multi-node stream operations of KMManageDBForJM.

// One member server of an Exchange DAG job and its data or log streams.
struct JMExchangeDAGStreamInfo {
    long long racHostId = 0;         // the member server's client id
    long long streamsAllocated = 0;  // given to it so far
    long long streamsNeeded = 0;     // still needed: needed minus allocated
};
