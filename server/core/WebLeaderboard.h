// The leaderboards on the web: a page for people (GET / and /leaderboard) and the same data as
// JSON for tools (GET /api/leaderboard), read from the store and kept for at most a moment, so
// that a flood of requests reaches the store about once a second per board, not per request.
// Runs on the server's network thread; the store is read on its own thread (StoreQueue).
#pragma once

#include "server/core/Store.h"
#include "server/core/StoreQueue.h"

#include <functional>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace srv {

/// What the web service needs of a request.
struct WebRequest {
    std::string_view method;
    std::string_view target; ///< path and query, as sent
    std::string_view acceptLanguage; ///< the Accept-Language header, or empty
    std::string_view ifNoneMatch; ///< the If-None-Match header, or empty
};

struct WebAnswer {
    int status = 404;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body = "not found\n";
    std::vector<std::pair<std::string, std::string>> headers; ///< extra headers (ETag, Cache-Control, Allow)
};

class WebLeaderboard {
public:
    /// Lines shown per board.
    static constexpr int TOP = 100;

    /// Answers from the store behind `queue`; an answer is reused for `cacheMs` milliseconds (0:
    /// every request reads the store).
    WebLeaderboard(StoreQueue& queue, int cacheMs);

    /// False for a path that is not one of the leaderboard's ("/", "/leaderboard",
    /// "/api/leaderboard"); else true, and `done` gets the answer: at once when it needs no read
    /// of the store, else once the store has answered (on the network thread).
    bool answer(const WebRequest& request, std::function<void(WebAnswer)> done);

    /// The language of a request: "vi" or "en", from ?lang= first, then Accept-Language (the
    /// highest-weighted of the two), else "en".
    static std::string_view pickLanguage(std::string_view langParameter, std::string_view acceptLanguage);

    /// Times the store was read (tests, stats).
    int64_t storeReads() const { return m_storeReads; }

private:
    struct Board {
        bool battle = false;
        bool daily = false;
        Period period = Period::Day;
        int64_t day = 0; ///< the daily board's day (days since 1970-01-01)
    };
    struct Cached {
        int64_t madeAtMs = 0;
        std::string body;
        std::string etag;
    };

    /// The answer of a cached page, or 304 when the request's validator names it.
    static WebAnswer fromCache(const Cached& cached, bool api, bool notModified);
    std::string renderJson(const Board& board, const BoardResult& result, int64_t wallSeconds) const;
    std::string renderHtml(const Board& board, const BoardResult& result, std::string_view language) const;

    StoreQueue& m_queue;
    int m_iCacheMs;
    std::unordered_map<std::string, Cached> m_cache; ///< by kind, board, period and language
    int64_t m_storeReads = 0;
};

} // namespace srv
