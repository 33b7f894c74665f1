// The shared records: defaults, deep copies, and moves that keep the numbers.
#include "jobmanager/JMSharedRecords.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

// A trivially copyable record holds no owning members such as strings, so it can be copied byte
// for byte.
static_assert(std::is_trivially_copyable_v<MultiNodeReservationInfo_t>);
// std::vector moves its elements when it grows only if their move constructor cannot throw;
// otherwise it copies them.
static_assert(std::is_nothrow_move_constructible_v<JMClientStatus>, "vectors move, not copy, them");
static_assert(std::is_nothrow_move_constructible_v<VolumeCopyEl_t>, "vectors move, not copy, them");

TEST(SharedRecords, Defaults)
{
    const AllocationRequestInfo_t request;
    EXPECT_EQ(0, request.jobId);
    EXPECT_EQ("", request.requestKey);
    EXPECT_EQ("", request.requestData);
    const MultiNodeReservationInfo_t reservation;
    EXPECT_EQ(0, reservation.attribute + reservation.dataPart1 + reservation.dataPart2 + reservation.dataPart3);
    EXPECT_EQ(0, reservation.intData);
    const JMClientStatus client;
    EXPECT_EQ(0, client.category);
    EXPECT_EQ(0, client.discoverPhaseStatus);
    EXPECT_TRUE(client.clientRegistry.empty());
}

TEST(SharedRecords, CopiesOwnTheirTexts)
{
    JMClientStatus a;
    a.status = 3;
    // Setting every bit of clientId checks that the copy keeps the whole id.
    a.clientId = 0xFFFFFFFFFFFFFFFFul;
    a.clientName = "alpha";
    JMClientStatus b = a;
    // Changing the copy's text leaves the original as "alpha", which shows the copy holds a text
    // of its own.
    b.clientName[0] = 'A';
    EXPECT_EQ("alpha", a.clientName);
    EXPECT_EQ(a.clientId, b.clientId);

    JMJobCompletionSubscribers s;
    s.data = "callback";
    JMJobCompletionSubscribers t = s;
    t.data += "!";
    EXPECT_EQ("callback", s.data);
}

TEST(SharedRecords, MovesKeepNumbersAndGrowingVectorsKeepEverything)
{
    VolumeCopyEl_t v;
    v.archCopyId = 1LL << 40;
    v.mediaTypeId = 10001;
    v.barCode = std::string(100, 'b');
    VolumeCopyEl_t moved = std::move(v);
    // Moving leaves scalars in the source unchanged, since moving a number copies it. Only the
    // string's contents are taken.
    EXPECT_EQ(1LL << 40, v.archCopyId);
    EXPECT_EQ(10001, v.mediaTypeId);
    EXPECT_EQ(std::string(100, 'b'), moved.barCode);

    std::vector<JMClientStatus> clients;
    for (int i = 0; i < 100; ++i) {
        JMClientStatus c;
        c.status = i;
        // For i = 1, -1 cast through long to unsigned long sets every bit, so each id stays large
        // and distinct after the vector grows.
        c.clientId = static_cast<unsigned long>(static_cast<long>(-i));  // a 32-bit id sign-extended
        c.clientName = "client-" + std::to_string(i) + std::string(40, 'x');
        // The 100 push_backs make the vector reallocate several times. The 40 extra characters
        // make each name too long for a common small-string buffer, so moves hand over heap
        // storage.
        clients.push_back(c);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(i, clients[i].status);
        EXPECT_EQ(static_cast<unsigned long>(static_cast<long>(-i)), clients[i].clientId);
        EXPECT_EQ("client-" + std::to_string(i) + std::string(40, 'x'), clients[i].clientName);
    }
}
