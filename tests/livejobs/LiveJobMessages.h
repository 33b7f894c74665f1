#pragma once
// Stores a failure-reason message of the job (its master row must exist);
// the message's id, or -1. Defined in support.cpp.
int storeMessage(long long jobId, int messageId);
