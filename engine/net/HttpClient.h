// HTTP GET client: requests run on a worker thread, completions come back on the main thread
// through eng::mainQueue(). Destroying a client (even from inside one of its own callbacks)
// cancels what is in flight; a cancelled request's callback never runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct HttpRequest {
    /// Absolute "http://" or "https://" URL; other schemes are refused.
    std::string url;
    /// Extra request headers as full lines ("Accept: application/json").
    std::vector<std::string> headers;
    /// Time allowed to set up the connection; 0 keeps the client's setting.
    int connectTimeoutMs = 0;
    /// Time allowed for the whole request, connection included; 0 keeps the client's setting.
    int totalTimeoutMs = 0;
    /// Largest body accepted; a longer body fails the request. 0 keeps the client's setting.
    std::size_t maxBodyBytes = 0;
};

struct HttpResponse {
    std::string url;
    /// HTTP status code of the final answer, 0 when no answer was received.
    int status = 0;
    std::string body;
    /// Empty when the transfer completed; otherwise why it did not (time-out, refused,
    /// body too large, bad URL). An HTTP error status alone leaves this empty.
    std::string error;

    bool transferred() const { return error.empty(); }
    /// A complete answer with a 2xx status.
    bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

struct HttpClientSettings {
    int connectTimeoutMs = 10'000;
    int totalTimeoutMs = 30'000;
    std::size_t maxBodyBytes = 1024 * 1024;
    /// Redirects followed (http and https only); 0 follows none.
    int maxRedirects = 5;
};

class HttpClient {
public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(const HttpResponse&)>;

    explicit HttpClient(HttpClientSettings settings = {});
    /// Cancels every request in flight and joins the worker; no callback runs afterwards.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a GET. `done` runs exactly once on the main thread, unless the request is
    /// cancelled or the client destroyed first. Never calls `done` synchronously: even a bad
    /// URL is reported through the queue. Call on the main thread.
    RequestId get(HttpRequest request, Callback done);
    RequestId get(std::string url, Callback done)
    {
        HttpRequest request;
        request.url = std::move(url);
        return get(std::move(request), std::move(done));
    }

    /// Drops a request; its callback will not run. Unknown or finished ids are ignored.
    void cancel(RequestId id);
    /// Requests started and not yet completed or cancelled (main-thread view).
    std::size_t pending() const;

    const HttpClientSettings& settings() const { return m_settings; }

    /// A process-wide client created on first use; destroyInstance() shuts it down (safe
    /// from inside one of its callbacks). Main thread only.
    static HttpClient& getInstance();
    static void destroyInstance();

private:
    struct Impl;
    HttpClientSettings m_settings;
    std::shared_ptr<Impl> m_impl;
};

} // namespace eng
