/*
 * Passes closures between threads through one vector guarded by a mutex. Posting appends under the
 * lock; draining and clearing swap the whole vector out and then run or destroy the closures with
 * the lock released, because the mutex is not recursive and a closure may post again.
 */
#include "engine/core/TaskQueue.h"

namespace eng {

void TaskQueue::post(Task task)
{
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

std::size_t TaskQueue::drain()
{
    std::vector<Task> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_tasks);
    }
    for (auto& task : batch) {
        task();
    }
    return batch.size();
}

std::size_t TaskQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

void TaskQueue::clear()
{
    std::vector<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_tasks);
    }
    // The tasks are destroyed outside the lock: their captures may post or clear again.
}

void TaskQueue::bindToCurrentThread()
{
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

bool TaskQueue::isMainThread() const
{
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_mainThread;
}

TaskQueue& mainQueue()
{
    // Constructed on the first call, and the thread making that call counts as the main one until
    // bindToCurrentThread() says otherwise.
    static TaskQueue queue;
    return queue;
}

} // namespace eng
