// Hand-off to the GUI thread: the Qt adapter on the real event loop and the hand-pumped adapter.
#include "platform/core/gui_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

using namespace zeq;
using namespace std::chrono_literals;

namespace {

// Runs the event loop for at least ms milliseconds, each processEvents call waiting no more than 5
// ms, so queued calls and timers get their turn.
void processEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtGuiThread, QueuedCallsFromAnyThreadRunInOrderOnTheGuiThread) {
    GuiThread& gui = defaultGuiThread();
    EXPECT_TRUE(gui.isGuiThread());
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    // The worker posts 100 calls from a thread other than the GUI thread.
    std::thread worker([&] {
        EXPECT_FALSE(gui.isGuiThread());
        for (int i = 0; i < 100; ++i)
            gui.post([&, i] {
                if (!gui.isGuiThread())
                    wrongThread = true;
                order.push_back(i);
            });
    });
    worker.join();
    // Posting only queues; the calls run when the loop is pumped.
    EXPECT_TRUE(order.empty()); // nothing runs before the loop does
    // Fifty milliseconds of pumping should drain all 100 calls in posting order.
    processEventsFor(50);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(wrongThread);
}

TEST(QtGuiThread, CallAndWaitRunsOnTheGuiThreadAndReturnsAfterwards) {
    GuiThread& gui = defaultGuiThread();
    bool ranHere = false;
    // Called on the GUI thread, the call runs inline before callAndWait returns.
    EXPECT_TRUE(gui.callAndWait([&] { ranHere = true; })); // on the GUI thread: at once
    EXPECT_TRUE(ranHere);
    std::atomic<bool> ran{false}, returned{false};
    std::thread worker([&] {
        EXPECT_TRUE(gui.callAndWait([&] { ran = gui.isGuiThread(); }));
        returned = true;
    });
    QElapsedTimer clock;
    clock.start();
    // The worker blocks until the GUI thread runs its call, so this loop must pump events; the 5 s
    // limit keeps a failure from hanging the test.
    while (!returned && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(QtGuiThread, TimersTickUntilKilled) {
    GuiThread& gui = defaultGuiThread();
    int ticks = 0;
    // A started timer gets a nonzero id.
    const int id = gui.startTimer(10, [&] { ++ticks; });
    ASSERT_NE(id, 0);
    processEventsFor(120);
    // At 10 ms, 120 ms of pumping could give about 12 ticks; at least 3 leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(gui.killTimer(id));
    const int after = ticks;
    processEventsFor(50);
    EXPECT_EQ(ticks, after);
    // A killed id and an id never handed out are both refused.
    EXPECT_FALSE(gui.killTimer(id));
    EXPECT_FALSE(gui.killTimer(12345));
    // A timer may kill itself from its own tick.
    int selfTicks = 0;
    // self is declared before the timer starts so the lambda, capturing by reference, sees the id
    // assigned once startTimer returns.
    int self = 0;
    self = gui.startTimer(5, [&] {
        ++selfTicks;
        gui.killTimer(self);
    });
    processEventsFor(60);
    // Killing itself in the first tick leaves exactly one tick in 60 ms.
    EXPECT_EQ(selfTicks, 1);
    // Only the GUI thread gets timers.
    int fromWorker = -1;
    std::thread([&] { fromWorker = gui.startTimer(10, [] {}); }).join();
    // 0 means the worker's request was refused.
    EXPECT_EQ(fromWorker, 0);
}

TEST(PumpedGuiThread, RunsQueuedCallsOnlyWhenPumped) {
    PumpedGuiThread gui;
    std::vector<int> order;
    std::thread([&] {
        EXPECT_FALSE(gui.isGuiThread());
        gui.post([&] { order.push_back(1); });
        gui.post([&] {
            order.push_back(2);
            // A call posted while pumping runs in the same pump, so that pump reports 3.
            gui.post([&] { order.push_back(3); }); // posted while pumping: runs in the same pump
        });
    }).join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(gui.pump(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // With the queue empty a pump runs nothing.
    EXPECT_EQ(gui.pump(), 0);
}

TEST(PumpedGuiThread, PumpUntilWaitsForPostsAndTimesOut) {
    PumpedGuiThread gui;
    bool done = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(30ms);
        gui.post([&] { done = true; });
    });
    // The worker posts after about 30 ms; pumpUntil returns true once that call has set done.
    EXPECT_TRUE(gui.pumpUntil([&] { return done; }, 5000ms));
    worker.join();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gui.pumpUntil([] { return false; }, 100ms));
    // A predicate that never holds makes pumpUntil give up with false, and only after the full 100
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(PumpedGuiThread, CallAndWaitFromAWorkerWaitsForThePump) {
    PumpedGuiThread gui;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        gui.callAndWait([] {});
        returned = true;
    });
    // Without a pump the worker's callAndWait stays blocked, so it has not returned after 50 ms.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    EXPECT_TRUE(gui.pumpUntil([&] { return returned.load(); }, 5000ms));
    worker.join();
}

TEST(PumpedGuiThread, VirtualClockFiresTimersInTimeOrder) {
    PumpedGuiThread gui;
    std::vector<char> ticks;
    const int a = gui.startTimer(1000, [&] { ticks.push_back('a'); });
    const int b = gui.startTimer(300, [&] { ticks.push_back('b'); });
    EXPECT_EQ(gui.activeTimers(), 2);
    // Timer b fires at 300, 600 and 900; a is due at 1000, so it has not fired yet.
    gui.advance(999);
    EXPECT_EQ(ticks, (std::vector<char>{'b', 'b', 'b'}));
    // One more millisecond reaches 1000 and a fires.
    gui.advance(1);
    EXPECT_EQ(ticks.back(), 'a');
    EXPECT_TRUE(gui.killTimer(b));
    ticks.clear();
    // With b gone, 3000 more ms reach 2000, 3000 and 4000, so a fires three times.
    gui.advance(3000);
    EXPECT_EQ(ticks, (std::vector<char>{'a', 'a', 'a'}));
    EXPECT_TRUE(gui.killTimer(a));
    EXPECT_FALSE(gui.killTimer(a));
    EXPECT_EQ(gui.activeTimers(), 0);

    // While timers are refused, startTimer gives 0.
    gui.setRefuseTimers(true);
    EXPECT_EQ(gui.startTimer(10, [] {}), 0);
    gui.setRefuseTimers(false);
    const int c = gui.startTimer(10, [] {});
    // A forced kill failure leaves the timer in place, so the kill after it still succeeds.
    gui.setFailKillTimer(true);
    EXPECT_FALSE(gui.killTimer(c));
    gui.setFailKillTimer(false);
    EXPECT_TRUE(gui.killTimer(c));
}

} // namespace
