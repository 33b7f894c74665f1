#pragma once
// How the workflow operations put ids into their SQL texts and inputs.
#include "jobmanager/JMAppMgr.h"

namespace kmwf {

// A job id as the 32-bit job columns hold it: its low 32 bits, so 2^31 and
// above go out negative, as they are stored.
inline int low32(long long id) { return static_cast<int>(static_cast<unsigned int>(id & 0xFFFFFFFFLL)); }
inline long lowLong(long long id) { return low32(id); }

// A zorbit id argument of 0 stands for the local zorbit.
inline int localIfZero(unsigned long zorbitId)
{
    return zorbitId == 0 ? JMAppMgr::getDefaultZorbitID() : static_cast<int>(zorbitId);
}

}  // namespace kmwf
