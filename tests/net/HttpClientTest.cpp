// HttpClient against a local HTTP server: answers, failures, limits, and cancellation.
#include "engine/net/HttpClient.h"

#include "Pump.h"
#include "TestServers.h"
#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Sends GET requests to a small local server and checks what the callbacks receive. SetUp binds
// the main queue to the test's thread, and finished answers wait there until the queue is drained,
// so callbacks run while the test pumps. fetch() wraps this into a blocking call for one request.
// Tests of overlap, cancellation and destruction call get() themselves, because there the moment
// of pumping matters.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { eng::mainQueue().bindToCurrentThread(); }

    /// Runs one GET and waits for its completion, which must arrive on the main thread.
    std::optional<eng::HttpResponse> fetch(eng::HttpClient& client, eng::HttpRequest request)
    {
        // Stays empty if no answer comes within pumpUntil's ten seconds, which is why callers
        // assert on it before reading the response.
        std::optional<eng::HttpResponse> result;
        client.get(std::move(request), [&](const eng::HttpResponse& r) {
            EXPECT_TRUE(eng::mainQueue().isMainThread());
            // Copies the response, so that it can be read after the callback has returned.
            result = r;
        });
        EXPECT_TRUE(nettest::pumpUntil([&] { return result.has_value(); }));
        return result;
    }
    std::optional<eng::HttpResponse> fetch(eng::HttpClient& client, const std::string& url)
    {
        eng::HttpRequest r;
        r.url = url;
        return fetch(client, r);
    }

    nettest::HttpServer server;
};

TEST_F(HttpClientTest, AnswersCarryStatusAndBody)
{
    eng::HttpClient client;
    struct Case {
        std::string path;
        int status;
        std::string body;
        bool succeeded;
    };
    // transferred() says that an HTTP answer came, succeeded() that its status was good too:
    // "/missing" passes the first with its body "nope" and fails the second. A redirect reports
    // the final answer, and an empty body is still a success.
    const Case cases[] = {
        {"/hello", 200, "hello world", true},
        {"/missing", 404, "nope", false}, // an HTTP error is a transfer with a failing status
        {"/redirect", 200, "hello world", true},
        {"/bytes/0", 200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = fetch(client, server.url(c.path));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->transferred()) << r->error;
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->succeeded(), c.succeeded);
    }
    // Finished requests must leave the count, those with a failing status included.
    EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, SeveralRequestsRunSideBySide)
{
    eng::HttpClient client;
    int done = 0;
    // A request that never ends must not hold up the others.
    eng::HttpRequest stuck;
    stuck.url = server.url("/silent");
    // Far longer than the ten seconds pumpUntil waits, so the request cannot time out while the
    // others are being tested.
    stuck.totalTimeoutMs = 60'000;
    client.get(stuck, [&](const eng::HttpResponse&) { ADD_FAILURE() << "the silent request ended"; });
    // The number is captured by value, since the loop variable is gone when the callbacks run. The
    // bodies are 0, 100, 200, 300 and 400 bytes long, so a mixed-up answer shows.
    for (int i = 0; i < 5; ++i)
        client.get(server.url("/bytes/" + std::to_string(100 * i)), [&, i](const eng::HttpResponse& r) {
            EXPECT_EQ(r.body.size(), std::size_t(100 * i));
            ++done;
        });
    EXPECT_TRUE(nettest::pumpUntil([&] { return done == 5; }));
    // The silent request is still open, and the client is destroyed with it under way.
    EXPECT_EQ(client.pending(), 1u);
}

TEST_F(HttpClientTest, TransportFailuresAreErrors)
{
    eng::HttpClient client;
    // Covers every failure below: each is reported in its response and must not be logged as an
    // error.
    eng::LogCapture log;

    eng::HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/";
    auto r = fetch(client, refused);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->transferred());
    EXPECT_FALSE(r->succeeded());
    // Status 0 stands for no HTTP answer at all, unlike a 404.
    EXPECT_EQ(r->status, 0);

    eng::HttpRequest slow;
    slow.url = server.url("/silent");
    // Short enough to expire well within pumpUntil's limit, so the client's own timeout ends the
    // wait.
    slow.totalTimeoutMs = 300;
    r = fetch(client, slow);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->transferred());
    EXPECT_EQ(r->status, 0);

    // Only http and https are spoken; a file URL must not read the disk.
    for (const char* url : {"file:///etc/hostname", "", "not a url", "ftp://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        r = fetch(client, url);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->transferred());
        EXPECT_TRUE(r->body.empty());
    }
    for (const auto& line : log.lines())
        EXPECT_NE(line.first, eng::LogLevel::Error) << line.second;
}

TEST_F(HttpClientTest, BodyOverTheLimitFailsWithNothingDelivered)
{
    eng::HttpClientSettings settings;
    // The limit is inclusive: 1000 bytes pass and 1001 fail.
    settings.maxBodyBytes = 1000;
    eng::HttpClient client(settings);
    struct Case {
        std::string path;
        bool ok;
    };
    // With a length the header alone refuses it; chunked, the count while reading does.
    const Case cases[]
        = {{"/bytes/1000", true}, {"/bytes/1001", false}, {"/chunked/1000", true}, {"/chunked/5000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = fetch(client, server.url(c.path));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->succeeded(), c.ok) << r->error;
        if (c.ok) {
            EXPECT_EQ(r->body.size(), 1000u);
        } else {
            // For "/chunked/5000" some of the body may have been read before the limit was hit;
            // that part must not be handed over.
            EXPECT_TRUE(r->body.empty());
            EXPECT_NE(r->error.find("exceeds 1000 bytes"), std::string::npos) << r->error;
        }
    }
}

TEST_F(HttpClientTest, DefaultLimitIsOneMegabyte)
{
    eng::HttpClient client;
    EXPECT_EQ(client.settings().maxBodyBytes, 1024u * 1024u);
    // 1048577 bytes, one over the limit, fail; 1048576 bytes, exactly the limit, pass below.
    auto r = fetch(client, server.url("/bytes/" + std::to_string(1024 * 1024 + 1)));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->transferred());
    r = fetch(client, server.url("/bytes/" + std::to_string(1024 * 1024)));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->succeeded());
}

TEST_F(HttpClientTest, CancelledOrDestroyedRequestsNeverCallBack)
{
    // Declared outside the block, so it outlives the client and can still be checked after the
    // last pumping.
    int calls = 0;
    {
        eng::HttpClient client;
        auto id = client.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++calls; });
        client.cancel(id);
        client.cancel(id); // twice is harmless
        // The count drops with the cancel itself; nothing has been pumped yet.
        EXPECT_EQ(client.pending(), 0u);
        client.get(server.url("/silent"), [&](const eng::HttpResponse&) { ++calls; });
        // A completed answer may already wait in the queue when the client goes.
        client.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++calls; });
        // Gives the second "/hello" time to finish without draining the queue, since draining here
        // would run its callback. The client is then destroyed with one request open and, most
        // likely, one answer queued.
        std::this_thread::sleep_for(50ms);
    }
    // Runs whatever is still queued after the client has gone; a late answer must be dropped, not
    // delivered.
    nettest::pumpFor(100ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, SharedInstanceMayBeDestroyedFromItsOwnCallback)
{
    bool done = false;
    eng::HttpClient::getInstance().get(server.url("/hello"), [&](const eng::HttpResponse& r) {
        EXPECT_EQ(r.body, "hello world");
        // Destroys the client while its own callback is running. The flag is set afterwards, so
        // the callback must be able to finish and still reach its captures.
        eng::HttpClient::destroyInstance();
        done = true;
    });
    EXPECT_TRUE(nettest::pumpUntil([&] { return done; }));
    // A new instance comes up cleanly after the old one went.
    std::optional<eng::HttpResponse> second;
    eng::HttpClient::getInstance().get(server.url("/hello"), [&](const eng::HttpResponse& r) { second = r; });
    EXPECT_TRUE(nettest::pumpUntil([&] { return second.has_value(); }));
    // Leaves no shared client behind for the tests that follow.
    eng::HttpClient::destroyInstance();
}

} // namespace
