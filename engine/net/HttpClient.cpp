// HTTP client: placeholder until the worker lands; every request fails through the queue.
#include "engine/net/HttpClient.h"

#include "engine/core/TaskQueue.h"

namespace eng {

struct HttpClient::Impl {
    bool alive = true;
    RequestId next = 1;
};

HttpClient::HttpClient(HttpClientSettings settings) : m_settings(settings), m_impl(std::make_shared<Impl>()) {}
HttpClient::~HttpClient() { m_impl->alive = false; }

HttpClient::RequestId HttpClient::get(HttpRequest request, Callback done) {
    RequestId id = m_impl->next++;
    mainQueue().post([impl = m_impl, url = std::move(request.url), done = std::move(done)] {
        if (!impl->alive) return;
        HttpResponse r;
        r.url = url;
        r.error = "not implemented";
        done(r);
    });
    return id;
}

void HttpClient::cancel(RequestId) {}
std::size_t HttpClient::pending() const { return 0; }

namespace {
std::unique_ptr<HttpClient>& instance() {
    static std::unique_ptr<HttpClient> p;
    return p;
}
} // namespace

HttpClient& HttpClient::getInstance() {
    if (!instance()) instance() = std::make_unique<HttpClient>();
    return *instance();
}
void HttpClient::destroyInstance() { instance().reset(); }

} // namespace eng
