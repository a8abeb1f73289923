// The store's own thread: the network thread hands it jobs and goes on with the frames that
// need no store (turns, keep-alives, relays), and each job's reply comes back to the network
// thread once what it wrote is committed. Jobs run in the order they were queued, so a player's
// later command sees what an earlier one wrote; their replies run in that order too, a few in
// each pass of the network loop. The writes of the jobs that were waiting
// together commit in one transaction; a job that waits alone runs as it comes, with no delay.
#pragma once

#include "server/core/Store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace srv {

class StoreQueue {
public:
    /// What a job hands back: run on the network thread once the job's writes are committed.
    using Reply = std::function<void()>;
    /// Work on the store (on the store's thread); returns its reply. A job may be run twice,
    /// the first run's writes undone (a batch that could not commit), so it keeps no state of
    /// its own between runs: it reads its inputs and returns a reply built from the store's answers.
    using Job = std::function<Reply(Store&)>;
    /// Hands a function to the network thread, behind what already waits there.
    using Post = std::function<void(std::function<void()>)>;

    /// Without a thread: every job runs at once in the caller and its reply right after it (a
    /// service driven directly, as in tests).
    explicit StoreQueue(Store& store);
    /// Stops the thread after the jobs queued so far (their replies are dropped).
    ~StoreQueue();
    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;

    /// From now on jobs run on the store's own thread and their replies through `post`.
    void startThread(Post post);
    /// Runs the jobs still queued, then ends the thread; jobs after it run at once again.
    void stopThread();

    void submit(Job job);

    /// Runs `work` on the store's thread (behind the jobs queued) and waits for it: for start-up,
    /// shutdown and rare paths that cannot wait for a reply.
    template <typename Work> auto call(Work work) -> decltype(work(std::declval<Store&>()))
    {
        using Result = decltype(work(std::declval<Store&>()));
        if (!m_running)
            return work(m_store);
        std::promise<Result> promise;
        auto future = promise.get_future();
        submitRaw([&](Store& s) -> Reply {
            if constexpr (std::is_void_v<Result>) {
                work(s);
                promise.set_value();
            } else {
                promise.set_value(work(s));
            }
            return {};
        });
        return future.get();
    }

    /// Transactions that held the writes of more than one job, and the jobs in them (stats, tests).
    uint64_t batches() const { return m_batches; }
    uint64_t batchedJobs() const { return m_batchedJobs; }

private:
    void submitRaw(Job job);
    void loop();
    /// Runs jobs that were waiting together; their replies, in order, once committed.
    std::vector<Reply> runTogether(std::vector<Job>& jobs);

    /// Replies on their way to the network thread, in order; run a few at a time.
    struct ReplyLine {
        std::mutex mutex;
        std::deque<Reply> waiting;
        bool posted = false; ///< a run of them is posted to the network thread
    };
    /// Runs a few waiting replies on the network thread and posts itself again for the rest.
    static void runReplies(const std::shared_ptr<ReplyLine>& line, const Post& post);

    Store& m_store;
    Post m_post;
    std::shared_ptr<ReplyLine> m_line = std::make_shared<ReplyLine>();
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::atomic<uint64_t> m_batches{0};
    std::atomic<uint64_t> m_batchedJobs{0};
};

} // namespace srv
