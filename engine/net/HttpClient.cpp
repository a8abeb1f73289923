// HTTP client on libcurl's multi interface: one worker thread per client runs every transfer
// of that client side by side. Completions are posted to eng::mainQueue(); the callbacks stay
// on the main thread in a table, so cancelling a request or destroying the client is only a
// matter of forgetting its callback there.
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

#include <curl/curl.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace eng {

namespace {

/// Requests as the main thread hands them to the worker.
struct Job {
    HttpClient::RequestId id;
    HttpRequest request;
    // The limits from here down are final values: get() has already merged the client's settings
    // with the request's own, so the worker does not read HttpClient itself.
    int connectTimeoutMs;
    int totalTimeoutMs;
    std::size_t maxBodyBytes;
    int maxRedirects;
};

/// One running transfer, owned by the worker thread.
struct Transfer {
    HttpClient::RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;
    // curl writes into this buffer while the transfer runs, so it has to live as long as the easy
    // handle.
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi handle here. It goes before the header list
    // because it still points to that list.
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
};

// curl calls this on the worker for each piece of the body. The limit is tested before appending:
// with a limit of 10 and 8 bytes held, 2 more are accepted and 3 more abort.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBodyBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

/// The URL without its query, so that tokens in a query never reach the log.
std::string forLog(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

void initCurlOnce()
{
    static std::once_flag once;
    // Global set-up must happen once per process, however many clients are created, and before the
    // first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// Shared by the client, its worker thread and the completions waiting in the main queue; whichever
// lets go last frees it. A completion that outlives the client therefore still finds valid memory
// and can see `alive` cleared.
struct HttpClient::Impl {
    // Main thread only.
    bool alive = true;
    RequestId nextId = 1;
    std::unordered_map<RequestId, Callback> callbacks;

    // Shared with the worker, under `mutex`.
    std::mutex mutex;
    std::vector<Job> incoming;
    std::vector<RequestId> cancelled;
    bool stop = false;

    CURLM* multi = nullptr; ///< created before the worker starts, freed after it ends
    std::thread worker;

    ~Impl()
    {
        if (multi)
            curl_multi_cleanup(multi);
    }
    static void run(const std::shared_ptr<Impl>& self);
    static void complete(const std::shared_ptr<Impl>& self, Transfer& t, CURLcode result);
    void deliver(RequestId id, const HttpResponse& response);
};

// Worker loop: takes over the requests and cancellations queued since the last pass, lets curl
// move the transfers forward, reports the finished ones, then sleeps. The lock is held just for
// the swaps, so the main thread does not wait for network work.
void HttpClient::Impl::run(const std::shared_ptr<Impl>& self)
{
    CURLM* multi = self->multi;
    std::map<RequestId, std::unique_ptr<Transfer>> running;
    for (;;) {
        std::vector<Job> jobs;
        std::vector<RequestId> drop;
        {
            std::lock_guard lock(self->mutex);
            // Tested before the swap, so requests still queued at shutdown are not started.
            if (self->stop)
                break;
            jobs.swap(self->incoming);
            drop.swap(self->cancelled);
        }
        for (RequestId id : drop) {
            auto it = running.find(id);
            // The transfer has already ended, or its job arrived in this same pass and starts
            // below. Either way its callback is gone, and deliver() drops the result.
            if (it == running.end())
                continue;
            // curl requires a handle to leave the multi handle before it is cleaned up, which
            // erasing the entry does.
            curl_multi_remove_handle(multi, it->second->easy);
            running.erase(it);
        }
        for (Job& job : jobs) {
            auto t = std::make_unique<Transfer>();
            t->id = job.id;
            t->url = job.request.url;
            t->maxBodyBytes = job.maxBodyBytes;
            t->easy = curl_easy_init();
            if (!t->easy) {
                complete(self, *t, CURLE_OUT_OF_MEMORY);
                continue;
            }
            CURL* e = t->easy;
            curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            // curl takes a redirect limit of -1 as unlimited; switching following off for zero and
            // below keeps a negative setting from meaning that.
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, job.maxRedirects > 0 ? 1L : 0L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(job.maxRedirects));
            // Keeps curl from using signals for time-outs, which is unsuitable in a program with
            // several threads.
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.connectTimeoutMs));
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(job.totalTimeoutMs));
            // Refuses early when the server announces too large a size; writeBody() catches bodies
            // of unannounced length and those that grow when unpacked.
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBodyBytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
            curl_easy_setopt(e, CURLOPT_USERAGENT, "Kovalo");
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // gzip and deflate, counted unpacked
            // Leads from a finished easy handle back to its Transfer. The pointer stays good when
            // the unique_ptr moves into `running`, since the object itself does not move.
            curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
            if (!job.request.headers.empty()) {
                for (const std::string& h : job.request.headers)
                    t->headers = curl_slist_append(t->headers, h.c_str());
                // curl keeps the pointer without copying the list, so the Transfer holds it until
                // the end.
                curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
            }
            curl_multi_add_handle(multi, e);
            running.emplace(t->id, std::move(t));
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            char* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            Transfer* t = reinterpret_cast<Transfer*>(priv);
            // Copied now because `msg` is no longer valid once the handle has been removed.
            const CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            // Must come before the erase, as it still reads the status and error text from the
            // transfer.
            complete(self, *t, result);
            running.erase(t->id);
        }
        // Sleeps until a socket is ready, a curl timer is due, or get/cancel/stop wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Detaches what is still running before `running` destroys the easy handles; the multi handle
    // itself is freed later by ~Impl.
    for (auto& entry : running)
        curl_multi_remove_handle(multi, entry.second->easy);
}

// Runs on the worker. Builds a response that owns its data, so the caller may destroy the transfer
// at once, and posts it for deliver() to match with its callback.
void HttpClient::Impl::complete(const std::shared_ptr<Impl>& self, Transfer& t, CURLcode result)
{
    HttpResponse r;
    r.url = t.url;
    long status = 0;
    if (t.easy)
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    // Checked first, because an abort by writeBody() would otherwise be reported as a plain write
    // error.
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        r.error = "response body exceeds " + std::to_string(t.maxBodyBytes) + " bytes";
        logWarn("http: GET " + forLog(t.url) + ": " + r.error);
    } else if (result != CURLE_OK) {
        // curl does not fill the buffer for every failure, hence the generic text as a fallback.
        r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
        logInfo("http: GET " + forLog(t.url) + " failed: " + r.error);
    } else {
        r.body = std::move(t.body);
    }
    mainQueue().post([self, id = t.id, response = std::move(r)] { self->deliver(id, response); });
}

void HttpClient::Impl::deliver(RequestId id, const HttpResponse& response)
{
    if (!alive)
        return;
    auto it = callbacks.find(id);
    if (it == callbacks.end())
        return; // cancelled
    // Taken out of the table before the call, so the callback can start or cancel requests, and
    // pending() no longer counts this one.
    Callback done = std::move(it->second);
    callbacks.erase(it);
    done(response); // may destroy the client: nothing of it is touched afterwards
}

HttpClient::HttpClient(HttpClientSettings settings)
    : m_settings(settings)
    , m_impl(std::make_shared<Impl>())
{
    initCurlOnce();
    // curl reads 0 as its own default here and as no limit for the total time, so values that are
    // not positive fall back to the defaults.
    if (m_settings.connectTimeoutMs <= 0)
        m_settings.connectTimeoutMs = HttpClientSettings{}.connectTimeoutMs;
    if (m_settings.totalTimeoutMs <= 0)
        m_settings.totalTimeoutMs = HttpClientSettings{}.totalTimeoutMs;
    if (m_settings.maxBodyBytes == 0)
        m_settings.maxBodyBytes = HttpClientSettings{}.maxBodyBytes;
    m_impl->multi = curl_multi_init();
    if (!m_impl->multi) {
        logError("http: cannot create a transfer handle; requests will fail");
        return;
    }
    // The thread holds the shared state and not `this`, so it does not depend on the client's
    // address.
    m_impl->worker = std::thread([self = m_impl] { Impl::run(self); });
}

HttpClient::~HttpClient()
{
    m_impl->alive = false;
    m_impl->callbacks.clear();
    if (m_impl->worker.joinable()) {
        {
            std::lock_guard lock(m_impl->mutex);
            m_impl->stop = true;
        }
        // Without the wake-up the join could wait for the poll to run out, up to 1000 ms.
        curl_multi_wakeup(m_impl->multi);
        m_impl->worker.join();
    }
}

HttpClient::RequestId HttpClient::get(HttpRequest request, Callback done)
{
    const RequestId id = m_impl->nextId++;
    m_impl->callbacks.emplace(id, std::move(done));
    // With no worker the failure still goes through the queue, so the caller sees the same order
    // of events as for a network error.
    if (!m_impl->worker.joinable()) {
        HttpResponse r;
        r.url = request.url;
        r.error = "HTTP client unavailable";
        mainQueue().post([self = m_impl, id, r] { self->deliver(id, r); });
        return id;
    }
    Job job{id, std::move(request), m_settings.connectTimeoutMs, m_settings.totalTimeoutMs, m_settings.maxBodyBytes,
        m_settings.maxRedirects};
    // Only positive values override: with a client total of 30000 ms, a request asking for 5000
    // gets 5000 and one leaving 0 gets 30000.
    if (job.request.connectTimeoutMs > 0)
        job.connectTimeoutMs = job.request.connectTimeoutMs;
    if (job.request.totalTimeoutMs > 0)
        job.totalTimeoutMs = job.request.totalTimeoutMs;
    if (job.request.maxBodyBytes > 0)
        job.maxBodyBytes = job.request.maxBodyBytes;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(m_impl->multi);
    return id;
}

void HttpClient::cancel(RequestId id)
{
    // Erasing the callback is what guarantees silence; telling the worker afterwards just ends the
    // transfer early.
    if (m_impl->callbacks.erase(id) == 0)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->cancelled.push_back(id);
    }
    curl_multi_wakeup(m_impl->multi);
}

std::size_t HttpClient::pending() const
{
    return m_impl->callbacks.size();
}

namespace {
std::unique_ptr<HttpClient>& sharedInstance()
{
    static std::unique_ptr<HttpClient> instance;
    return instance;
}
} // namespace

HttpClient& HttpClient::getInstance()
{
    // Also true after destroyInstance(), so a later call creates a fresh client.
    if (!sharedInstance())
        sharedInstance() = std::make_unique<HttpClient>();
    return *sharedInstance();
}

void HttpClient::destroyInstance()
{
    // Moved out first, so that getInstance() from a destructor path sees no half-dead client.
    std::unique_ptr<HttpClient> doomed = std::move(sharedInstance());
}

} // namespace eng
