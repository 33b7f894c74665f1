// The session service: names with ports, and sessions opened and refused.
#include "support/LoopbackListener.h"
#include "platform/net/KmNetwork.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

using ::testing::HasSubstr;

TEST(KmNetwork, DemangleTakesThePortsAfterTheName)
{
    CKmNetwork net;
    // The port starts at 1 and 1 so that a reset to 0 shows.
    CSessionPort port(1, 1);
    std::string host;
    // The parts after each '*' are read as the port and then the alternate port.
    EXPECT_EQ(0, net.DemangleHostNameToComps("host*8400*8401", host, port));
    EXPECT_EQ("host", host);
    EXPECT_EQ(8400, port.getPort());
    EXPECT_EQ(8401, port.getAltPort());
    // A name without '*' is kept whole and the port is reset to 0.
    EXPECT_EQ(0, net.DemangleHostNameToComps("cfg-server_corp", host, port));
    EXPECT_EQ("cfg-server_corp", host);
    EXPECT_EQ(0, port.getPort());
    // A port that is not a number gives port 0, but the call still succeeds.
    EXPECT_EQ(0, net.DemangleHostNameToComps("h*notaport", host, port));
    EXPECT_EQ(0, port.getPort());
    // Only the empty name is refused.
    EXPECT_EQ(1, net.DemangleHostNameToComps("", host, port));
}

TEST(KmNetwork, AttachOpensAndRefuses)
{
    Listener listener;
    ASSERT_NE(0, listener.port());
    const CSessionPort port(static_cast<unsigned short>(listener.port()), 0);
    CKmNetwork net;
    bool timedOut = true;
    // A successful attach clears timedOut, which started as true.
    EXPECT_EQ(0, net.Attach_RemotePort("127.0.0.1", port, "central", 5, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(net.isAttached());
    EXPECT_EQ(0, net.Disconnect(5));
    EXPECT_FALSE(net.isAttached());

    // With the listener closed, the connection is refused at once, so timedOut stays false and the
    // error text names the address.
    listener.close();
    EXPECT_NE(0, net.Attach_RemotePort("127.0.0.1", port, "central", 5, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_THAT(net.getErrorString(), HasSubstr("127.0.0.1:"));
    // Names under .invalid never resolve, so this fails without attaching.
    EXPECT_NE(0, net.Attach_RemotePort("no-such-host.invalid", port, "central", 5, timedOut));
    EXPECT_FALSE(net.isAttached());
}

TEST(KmNetwork, AConnectionThatWaitsGivesUpNoSoonerThanItsTime)
{
    // Neither opened nor refused: the attach waits out its second and gives
    // up only then. Whatever the rounding of its waits, the clock read after
    // it is past a deadline read before it.
    FullListener full;
    ASSERT_NE(0, full.port());
    const CSessionPort port(static_cast<unsigned short>(full.port()), 0);
    CKmNetwork net;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // One second with no answer returns ETIMEDOUT and sets timedOut.
    EXPECT_EQ(ETIMEDOUT, net.Attach_RemotePort("127.0.0.1", port, "central", 1, timedOut));
    const auto after = std::chrono::steady_clock::now();
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(net.isAttached());
    EXPECT_GE(after, deadline) << "gave up "
                               << std::chrono::duration<double, std::micro>(deadline - after).count()
                               << " us early";
}
