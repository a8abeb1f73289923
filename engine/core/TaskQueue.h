// The main-thread task queue: the only way a worker thread (network, HTTP) reaches game state.
// Workers post closures; the frame loop drains them once per frame on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class TaskQueue {
public:
    using Task = std::function<void()>;

    /// Safe from any thread. Tasks run in the order they were posted.
    void post(Task task);

    /// Runs every task posted before the call (tasks posted while draining wait for the next
    /// drain, so a task that posts itself cannot starve the frame). Returns how many ran.
    /// Call on the main thread only.
    std::size_t drain();

    std::size_t pending() const;

    /// Drops every task not yet run (a reset between tests or at shutdown).
    void clear();

    /// Marks the calling thread as the main thread (the thread that drains).
    void bindToCurrentThread();
    bool isMainThread() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Task> m_tasks;
    std::thread::id m_mainThread = std::this_thread::get_id();
};

/// The process-wide queue drained by the Director each frame.
TaskQueue& mainQueue();

} // namespace eng
