/*
 * Raises real SIGTERMs in the test process and checks that TerminationSignal passes them on as a
 * Qt signal from the event loop. A bridge must be installed before the first raise, since
 * SIGTERM's default action would end the process.
 */
#include "platform/TerminationSignal.h"

#include "support/GuiWait.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using sdx::TerminationSignal;

TEST(TerminationSignal, SigtermArrivesAsOneQtSignalOnTheEventLoop)
{
    TerminationSignal bridge;
    ASSERT_TRUE(bridge.isInstalled());
    int requests = 0;
    QObject::connect(&bridge, &TerminationSignal::terminationRequested, [&] { ++requests; });

    ::raise(SIGTERM);
    ::raise(SIGTERM);
    // The handler only queues the request; nothing runs before the event loop.
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(sdx::test::waitUntil([&] { return requests > 0; }));
    // The condition stays false, so this waits out the whole timeout and lets a stray second
    // request show up.
    sdx::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(requests, 1) << "two signals before the loop ran are one request";

    ::raise(SIGTERM);
    EXPECT_TRUE(sdx::test::waitUntil([&] { return requests == 2; }));
}

TEST(TerminationSignal, SecondBridgeStaysInertAndLeavesTheFirstWorking)
{
    TerminationSignal first;
    int requests = 0;
    QObject::connect(&first, &TerminationSignal::terminationRequested, [&] { ++requests; });
    {
        // Destroyed before the raise, so its destructor is covered too.
        TerminationSignal second;
        EXPECT_FALSE(second.isInstalled());
    }
    ::raise(SIGTERM);
    EXPECT_TRUE(sdx::test::waitUntil([&] { return requests == 1; }));
}

} // namespace
