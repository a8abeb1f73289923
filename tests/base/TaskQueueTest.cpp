/*
 * Checks that a queue carries work from other threads to the one that drains it, in posting order,
 * and that a drain takes just the tasks that were pending when it began.
 */
#include "engine/core/TaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(TaskQueue, TasksFromOtherThreadsRunOnTheDrainingThreadInOrder)
{
    eng::TaskQueue queue;
    queue.bindToCurrentThread();
    std::vector<int> seen;
    std::atomic<int> offMain{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            queue.post([&, i] {
                offMain += queue.isMainThread() ? 0 : 1;
                seen.push_back(i);
            });
        }
    });
    // Joining before the drain makes the count exactly 100 and lets the tasks fill the plain
    // vector without a lock.
    worker.join();
    EXPECT_EQ(queue.pending(), 100u);
    EXPECT_EQ(queue.drain(), 100u);
    EXPECT_EQ(offMain.load(), 0);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    }
}

TEST(TaskQueue, ATaskPostedWhileDrainingWaitsForTheNextDrain)
{
    eng::TaskQueue queue;
    int runs = 0;
    // The lambda reposts itself through a reference, so a drain that also ran newly posted tasks
    // would not return.
    std::function<void()> again = [&] {
        ++runs;
        queue.post(again);
    };
    queue.post(again);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(TaskQueue, ClearDropsWhatIsPendingAndKeepsWorking)
{
    eng::TaskQueue queue;
    int runs = 0;
    queue.post([&] { ++runs; });
    queue.post([&] { ++runs; });
    queue.clear();
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(queue.drain(), 0u);
    queue.post([&] { ++runs; });
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(runs, 1);
}

TEST(TaskQueue, IsMainThreadIsFalseOnAWorker)
{
    eng::TaskQueue queue;
    queue.bindToCurrentThread();
    // Starts as true so that the check passes only if the worker really stored false.
    bool onWorker = true;
    std::thread([&] { onWorker = queue.isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_TRUE(queue.isMainThread());
}

} // namespace
