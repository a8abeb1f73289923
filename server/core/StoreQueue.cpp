// The store's own thread and the batching of the writes that wait together.
#include "server/core/StoreQueue.h"

#include "engine/core/Log.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace srv {

namespace {

/// Replies run on the network thread in one pass of its loop, at most: the replies of a large
/// batch (a login burst) take turns with the frames read meanwhile instead of holding them up.
constexpr std::size_t REPLIES_PER_PASS = 4;
/// The store's thread yields its core to the network thread: when both want the core, the
/// network thread gets most of it, and its frames do not wait behind a commit's CPU work.
constexpr int STORE_NICE = 10;

/// Answers every question with a failure: the replies of a batch whose commit may or may not
/// have gone through are built from it, so that nothing is acknowledged that may not be stored.
class FailingStore final : public Store {
public:
    std::optional<UserRecord> createUser(int32_t, int64_t) override { return std::nullopt; }
    std::optional<UserRecord> findUser(int32_t) override { return std::nullopt; }
    bool setSessionHash(int32_t, const std::string&, int64_t) override { return false; }
    bool setName(int32_t, const std::string&) override { return false; }
    bool addCampaignScore(int32_t, int32_t, int64_t) override { return false; }
    std::optional<BoardResult> campaignBoard(Period, int64_t, int32_t, int) override { return std::nullopt; }
    bool addBattlePoints(int32_t, int32_t, int64_t) override { return false; }
    std::optional<BoardResult> battleBoard(int32_t, int) override { return std::nullopt; }
    bool flush() override { return false; }
};

} // namespace

StoreQueue::StoreQueue(Store& store)
    : m_store(store)
{
}

StoreQueue::~StoreQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_post = nullptr; // nobody takes replies any more
    }
    stopThread();
}

void StoreQueue::startThread(Post post)
{
    if (m_running)
        return;
    m_post = std::move(post);
    m_stopping = false;
    m_running = true;
    m_thread = std::thread([this] { loop(); });
}

void StoreQueue::stopThread()
{
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_running = false;
}

void StoreQueue::submit(Job job)
{
    if (!m_running) {
        if (Reply reply = job(m_store))
            reply();
        return;
    }
    submitRaw(std::move(job));
}

void StoreQueue::submitRaw(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void StoreQueue::loop()
{
#ifdef SCHED_BATCH
    // A local store runs as a batch thread: handing it a job does not make it preempt the
    // network thread on their core. It runs when the network thread waits for the network (or
    // at the scheduler's next tick), and takes every job queued by then together, instead of
    // two context switches for every job as they come. A database server's answers are waited
    // for one statement after the other: there the thread is woken at once, or every statement
    // would wait for the network thread too.
    const sched_param normal{};
    if (!m_store.remote())
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
    // On Linux the nice value is the thread's own (the network thread keeps its own).
    setpriority(PRIO_PROCESS, id_t(gettid()), STORE_NICE);
    std::vector<Job> jobs;
    for (;;) {
        Post post;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            if (m_jobs.empty())
                return; // stopping, and nothing left
            // Everything that waits now goes together.
            jobs.assign(std::make_move_iterator(m_jobs.begin()), std::make_move_iterator(m_jobs.end()));
            m_jobs.clear();
            post = m_post;
        }
        std::vector<Reply> replies = runTogether(jobs);
        jobs.clear();
        if (post) {
            bool start = false;
            {
                std::lock_guard lock(m_line->mutex);
                for (Reply& r : replies)
                    if (r)
                        m_line->waiting.push_back(std::move(r));
                start = !m_line->waiting.empty() && !m_line->posted;
                m_line->posted = m_line->posted || start;
            }
            if (start)
                post([line = m_line, post] { runReplies(line, post); });
        }
    }
}

void StoreQueue::runReplies(const std::shared_ptr<ReplyLine>& line, const Post& post)
{
    std::vector<Reply> now;
    bool more = false;
    {
        std::lock_guard lock(line->mutex);
        while (!line->waiting.empty() && now.size() < REPLIES_PER_PASS) {
            now.push_back(std::move(line->waiting.front()));
            line->waiting.pop_front();
        }
        more = !line->waiting.empty();
        line->posted = more;
    }
    for (const Reply& r : now)
        r();
    if (more)
        post([line, post] { runReplies(line, post); });
}

std::vector<StoreQueue::Reply> StoreQueue::runTogether(std::vector<Job>& jobs)
{
    std::vector<Reply> replies;
    replies.reserve(jobs.size());
    // One job alone commits its own writes as it goes: no transaction around it, no delay.
    if (jobs.size() == 1 || !m_store.beginBatch()) {
        for (Job& job : jobs)
            replies.push_back(job(m_store));
        return replies;
    }
    for (Job& job : jobs)
        replies.push_back(job(m_store));
    switch (m_store.endBatch()) {
    case Store::BatchEnd::Committed:
        ++m_batches;
        m_batchedJobs += jobs.size();
        return replies;
    case Store::BatchEnd::RolledBack:
        // Nothing of it is stored: each job again on its own, so that one failing write does
        // not take the others with it.
        replies.clear();
        for (Job& job : jobs)
            replies.push_back(job(m_store));
        return replies;
    case Store::BatchEnd::Unknown:
        break;
    }
    // The commit's answer was lost: its writes may or may not be stored, so none is acknowledged.
    eng::logError(
        "store: the commit of " + std::to_string(jobs.size()) + " commands got no answer; they are reported as failed");
    FailingStore failing;
    replies.clear();
    for (Job& job : jobs)
        replies.push_back(job(failing));
    return replies;
}

} // namespace srv
