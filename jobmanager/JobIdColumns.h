#pragma once
// Ids as the job tables' 32-bit columns and the messages' 32-bit fields hold
// them, for the facades' SQL texts and results.
#include "jobmanager/JMAppMgr.h"

// The local zorbit's id in the job tables.
inline constexpr unsigned long long kLocalZorbit = 2;

// A job id's low 32 bits as an unsigned number.
inline long lowJobId(long long jobId) { return static_cast<long>(static_cast<unsigned int>(jobId)); }

// A job id's low 32 bits as a signed number: 2^31 and above go out negative.
inline long low32(long long jobId) { return static_cast<long>(static_cast<int>(jobId)); }

// A zorbit id for a "%ld".
inline long zorbit(unsigned long zorbitId) { return static_cast<long>(zorbitId); }

// A zorbit id argument of 0 stands for the local zorbit.
inline long zorbitOrLocal(unsigned long zorbitId)
{
    return zorbitId != 0 ? static_cast<long>(zorbitId) : static_cast<long>(JMAppMgr::getDefaultZorbitID());
}

// A 32-bit id widened with its sign.
inline unsigned long widened(long long id) { return static_cast<unsigned long>(static_cast<long>(static_cast<int>(id))); }
