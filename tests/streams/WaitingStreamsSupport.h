#pragma once
// Waiting streams of job 10 through the three forms of updateWaitingStream:
// the full form, the source-and-destination form and the reader/writer form.
// The suite is instantiated in waiting_streams_test.cpp.
#include "StreamRowsSupport.h"

#include <list>
#include <string>

class WaitingStreams : public StreamRowsTest {
public:
    static KMJobType jobType(int t) { return static_cast<KMJobType>(t); }

    // The full form for job 10 with fixed copies and streams.
    bool full(int type, int srcRc, int destRc, std::list<EvMessageContainer>* list, unsigned long zorbit = kLocalZorbit,
              int srcStream = 3, int destStream = 4, long long amount = 1000)
    {
        return db.updateWaitingStream(10, jobType(type), 77, 1, srcStream, srcRc, std::string("BC001"), amount, 2,
                                      destStream, destRc, list, zorbit);
    }
    bool sides(int srcRc, int destRc, std::list<EvMessageContainer>* list, unsigned long zorbit = kLocalZorbit)
    {
        return db.updateWaitingStream(10, 0UL, srcRc, 0UL, destRc, 0UL, list, zorbit);
    }
    bool oneSide(int rcId, int side, std::list<EvMessageContainer>* list, unsigned long zorbit = kLocalZorbit)
    {
        return db.updateWaitingStream(10, rcId, 0UL, 0UL, list, side, zorbit);
    }
    // A row of job 10 whose reasons are messages that really exist.
    std::string addWaitingRow(int srcRc, int destRc, int count = 2, int srcStream = 3, int destStream = 4)
    {
        auto list = streamrows::messageRun(count, 9000);
        EXPECT_TRUE(full(4, srcRc, destRc, &list, kLocalZorbit, srcStream, destStream));
        const std::string reasons = streamrows::reasonsOf(10, srcRc, destRc);
        EXPECT_EQ(static_cast<size_t>(count), streamrows::idsOf(reasons).size());
        return reasons;
    }
};
