// The leaderboard page and its JSON.
#include "server/core/WebLeaderboard.h"

#include "board/cDaily.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace srv {

namespace {

/// Every text of the page, by language.
struct Words {
    // These texts go into the page as they stand, without escapeHtml, so a text that needs '&' or
    // '<' has to be written as HTML here.
    const char* lang;
    const char* title;
    // The position is the tab number renderHtml works with: 0 to 3 are the Period values, 4 is
    // battle, 5 is daily. Reordering the texts would put them over the wrong links.
    const char* tabs[6]; ///< day, week, month, all time, battle, daily
    const char* rank;
    const char* name;
    // Heads the result column of the campaign and daily boards; the battle board takes `points`
    // instead.
    const char* score;
    const char* points;
    const char* empty;
    const char* noName;
    const char* since;
    const char* allTime;
    const char* updated;
    const char* otherLanguage; ///< the link to the other language
    const char* time; ///< the daily board's column of times
    const char* dailyOf; ///< before the daily board's date
    const char* dailyNote; ///< the daily board's footer
};

// Filled by position. Nearly all members are plain strings, so two texts swapped by mistake still
// compile; keep the order of Words, in both languages.
constexpr Words ENGLISH{"en", "Leaderboard", {"Today", "This week", "This month", "All time", "Battle", "Daily"}, "#",
    "Name", "Score", "Points", "No results yet.", "(no name)", "Since", "All results",
    "Updated every second. Equal scores rank by who reached them first.", "Tiếng Việt", "Time", "Daily board of",
    "Every result was replayed by the server. Equal scores rank by the faster game."};
constexpr Words VIETNAMESE{"vi", "Bảng xếp hạng",
    {"Hôm nay", "Tuần này", "Tháng này", "Mọi lúc", "Đối kháng", "Hằng ngày"}, "#", "Tên", "Điểm", "Điểm thưởng",
    "Chưa có kết quả nào.", "(chưa đặt tên)", "Từ", "Mọi kết quả",
    "Cập nhật mỗi giây. Bằng điểm thì ai đạt trước xếp trên.", "English", "Thời gian", "Bảng hằng ngày",
    "Máy chủ đã chơi lại mọi kết quả. Bằng điểm thì ván nhanh hơn xếp trên."};

/// Days shown as links on the daily board's page: that day and the six before.
constexpr int DAILY_DAYS_SHOWN = 7;

/// Seconds with one decimal, as a time of play reads ("83.4").
std::string secondsText(int32_t millis)
{
    // Cut off, not rounded: 83456 gives 83 and 456 / 100 = 4, so "83.4"; 59999 gives "59.9".
    return std::to_string(millis / 1000) + "." + std::to_string(millis % 1000 / 100);
}

// Indexed by the Period value, and read the other way round when a request is parsed: "month"
// stands at 2, which is Period::Month. The order must follow the enum.
constexpr std::array<const char*, 4> PERIOD_NAMES{"day", "week", "month", "all"};

/// %XX and '+' decoded; a malformed escape is kept as it stands.
std::string decode(std::string_view s)
{
    // The value of one hex digit, or -1 for another character, which lets the caller test both
    // digits before it uses them.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // Needs two more characters after the '%', so "%4" at the end of the text falls
            // through and is copied unchanged. "%41" becomes 4 * 16 + 1 = 65, 'A'.
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            // Skips the two digits; the loop's own step passes the '%'. The decoded character is
            // not looked at again, so "%2541" gives "%41" and not "A".
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

/// Text for a plain-text error body: printable ASCII only, at most 40 characters.
std::string shown(std::string_view s)
{
    // Works on bytes: each byte of a UTF-8 letter outside ASCII becomes its own '?', so the cut
    // after 40 bytes cannot leave half a letter behind.
    std::string out;
    for (char c : s.substr(0, 40))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// Makes text fit for element content and quoted attributes. Each input character is handled once,
// so the '&' of an added entity is not escaped again; UTF-8 bytes pass through unchanged.
std::string escapeHtml(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

/// A Unix time in UTC by a strftime format.
std::string utc(int64_t seconds, const char* format)
{
    // gmtime_r fills the local `tm`, where gmtime would share one static buffer between threads.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The result with its closing zero must fit in here: strftime leaves the buffer unspecified
    // when it does not. The ISO form takes 20 characters for a four-digit year.
    char buf[40];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::string isoUtc(int64_t seconds)
{
    return utc(seconds, "%Y-%m-%dT%H:%M:%SZ");
}
std::string humanUtc(int64_t seconds)
{
    return utc(seconds, "%Y-%m-%d %H:%M UTC");
}

/// A strong validator of a body: its 64-bit FNV-1a hash, quoted.
std::string etagOf(std::string_view body)
{
    uint64_t h = 1469598103934665603ull;
    // Read as unsigned so that UTF-8 bytes above 127 enter the hash as 128 to 255 whether or not
    // plain char is signed.
    for (unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Two quotes, 16 hex digits and the closing zero take 19 bytes. The quotes belong to the tag,
    // and matches() compares with them included.
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
    return buf;
}

/// Whether an If-None-Match header names `etag` (or is "*"), weak forms included.
bool matches(std::string_view ifNoneMatch, std::string_view etag)
{
    // Takes one list item per pass. For `W/"aa", "bb"` the first pass compares `"aa"` and leaves `
    // "bb"`, whose leading space the next pass strips. An empty header matches nothing.
    while (!ifNoneMatch.empty()) {
        const auto comma = ifNoneMatch.find(',');
        std::string_view item = ifNoneMatch.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        if (item == "*" || item == etag)
            return true;
        // Without a comma this was the last item: the rest is set empty, which ends the loop.
        ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    }
    return false;
}

// A short text answer for errors. The content type stays at WebAnswer's default, and no cache
// headers are added.
WebAnswer plain(int status, std::string body)
{
    WebAnswer a;
    a.status = status;
    a.body = std::move(body) + "\n";
    return a;
}

} // namespace

// A negative cache time counts as 0, and 0 makes each request read the store, since answer() takes
// a cached body only when the time is above 0.
WebLeaderboard::WebLeaderboard(StoreQueue& queue, int cacheMs)
    : m_queue(queue)
    , m_iCacheMs(cacheMs < 0 ? 0 : cacheMs)
{
}

// An explicit "vi" or "en" wins over the header; anything else, the empty text included, leaves
// the choice to the header, and English is the fallback. The result may be a view into
// `langParameter`, so the caller copies it if it must outlive that text.
std::string_view WebLeaderboard::pickLanguage(std::string_view langParameter, std::string_view acceptLanguage)
{
    if (langParameter == "vi" || langParameter == "en")
        return langParameter;
    // "vi-VN,vi;q=0.9,en;q=0.8": the known language with the highest weight, the first on a tie.
    std::string_view best = "en";
    // Below any weight that is accepted, so the first known language with a weight above 0 is
    // taken.
    double bestWeight = -1;
    while (!acceptLanguage.empty()) {
        const auto comma = acceptLanguage.find(',');
        std::string_view item = acceptLanguage.substr(0, comma);
        acceptLanguage = comma == std::string_view::npos ? std::string_view() : acceptLanguage.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        // An item without a q parameter has full weight.
        double weight = 1;
        if (const auto semi = item.find(';'); semi != std::string_view::npos) {
            std::string_view params = item.substr(semi + 1);
            item = item.substr(0, semi);
            if (const auto q = params.find("q="); q != std::string_view::npos) {
                // strtod needs a closing zero, which a view does not have, hence the copy. Five
                // characters hold a weight such as "0.875".
                const std::string value(params.substr(q + 2, 5));
                char* end = nullptr;
                weight = std::strtod(value.c_str(), &end);
                // No number after "q=": the weight 0 drops the item in the test below.
                if (end == value.c_str())
                    weight = 0;
            }
        }
        // The part before the first '-' decides: "vi-VN" counts as "vi". Without a '-' the whole
        // item is taken.
        std::string_view primary = item.substr(0, item.find('-'));
        while (!primary.empty() && primary.back() == ' ')
            primary.remove_suffix(1);
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "VI" and "Vi" match
        // too.
        const bool vi = primary.size() == 2 && (primary[0] | 0x20) == 'v' && (primary[1] | 0x20) == 'i';
        const bool en = primary.size() == 2 && (primary[0] | 0x20) == 'e' && (primary[1] | 0x20) == 'n';
        // The strict comparison keeps the first of two equal weights, and a weight of 0 means "not
        // acceptable". With "fr,en;q=0.5,vi;q=0.7", "fr" is unknown, "en" is taken at 0.5, then
        // "vi" replaces it at 0.7.
        if ((vi || en) && weight > 0 && weight > bestWeight) {
            best = vi ? "vi" : "en";
            bestWeight = weight;
        }
    }
    return best;
}

// False means the path is not served here, and `done` is then left uncalled. With true, `done`
// gets the answer: before the return for errors, cache hits and a queue without a thread,
// otherwise later from the queue's reply.
bool WebLeaderboard::answer(const WebRequest& request, std::function<void(WebAnswer)> done)
{
    // Without a '?' this is npos, and the substr below then takes the whole target as the path.
    const auto question = request.target.find('?');
    const std::string_view path = request.target.substr(0, question);
    const bool api = path == "/api/leaderboard";
    if (!api && path != "/" && path != "/leaderboard")
        return false;
    if (request.method != "GET") {
        WebAnswer a = plain(405, "only GET is served here");
        // HTTP requires a 405 answer to name the methods that are allowed.
        a.headers.emplace_back("Allow", "GET");
        done(std::move(a));
        return true;
    }
    // Moves `done` away, so it may be used once, as the last act before returning. Its `true` lets
    // an error be answered and the request ended in one statement.
    const auto fail = [&](WebAnswer a) {
        done(std::move(a));
        return true;
    };

    // Parameters: board, period, day and lang; others are ignored. A parameter given more than
    // once counts with its last value, as if the earlier ones were not there.
    std::optional<std::string> boardValue, periodValue, dayValue, langValue;
    std::string_view query
        = question == std::string_view::npos ? std::string_view() : request.target.substr(question + 1);
    // Splits at '&' first and decodes afterwards, so an encoded "%26" stays inside its value. A
    // key without '=' has an empty value but still counts as given: "?period" is refused as a bad
    // period.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = pair.find('=');
        const std::string key = decode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        if (key == "board")
            boardValue = std::move(value);
        else if (key == "period")
            periodValue = std::move(value);
        else if (key == "day")
            dayValue = std::move(value);
        else if (key == "lang")
            langValue = std::move(value);
    }
    Board board;
    // Read once, so the default day and the limit for a requested day agree even if midnight
    // passes meanwhile.
    const int64_t today = daily::dayOfSeconds(eng::clock().wallSeconds());
    board.day = today;
    if (boardValue) {
        if (*boardValue != "battle" && *boardValue != "campaign" && *boardValue != "daily")
            return fail(plain(400, "bad board '" + shown(*boardValue) + "': campaign, battle or daily"));
        board.battle = *boardValue == "battle";
        board.daily = *boardValue == "daily";
    }
    const bool periodGiven = periodValue.has_value();
    if (periodValue) {
        const auto known = std::find(PERIOD_NAMES.begin(), PERIOD_NAMES.end(), *periodValue);
        if (known == PERIOD_NAMES.end())
            return fail(plain(400, "bad period '" + shown(*periodValue) + "': day, week, month or all"));
        // The position in PERIOD_NAMES is the enum value: "week" is found at 1, Period::Week.
        board.period = static_cast<Period>(known - PERIOD_NAMES.begin());
    }
    const bool dayGiven = dayValue.has_value();
    if (dayValue) {
        const auto day = daily::parseDay(*dayValue);
        if (!day || *day > today)
            return fail(plain(400, "bad day '" + shown(*dayValue) + "': YYYY-MM-DD, today or before"));
        board.day = *day;
    }
    // Stays empty without a lang parameter, which makes pickLanguage go by the Accept-Language
    // header.
    std::string lang;
    if (langValue) {
        if (*langValue != "en" && *langValue != "vi")
            return fail(plain(400, "bad lang '" + shown(*langValue) + "': en or vi"));
        lang = *langValue;
    }
    // These combinations are tested after all values are read, because parameters come in any
    // order: "period=week&board=battle" must fail as well. An explicit refusal is given instead of
    // silently ignoring the parameter.
    if (board.battle && periodGiven)
        return fail(plain(400, "the battle board has no period"));
    if (board.daily && periodGiven)
        return fail(plain(400, "the daily board has no period: give its day"));
    if (!board.daily && dayGiven)
        return fail(plain(400, "only the daily board has a day"));
    // The JSON has no translated text, so one language name serves for all its requests and they
    // share a cache entry. Copied, as pickLanguage may return a view.
    const std::string language(api ? std::string_view("en") : pickLanguage(lang, request.acceptLanguage));

    const int64_t nowMs = eng::clock().nowMillis();
    // Holds everything that selects a body, such as "html/campaign/week/vi" or
    // "json/daily/20000/en". Whatever else comes to change the output must be added, or one
    // request would get another's page.
    std::string key = std::string(api ? "json/" : "html/")
        + (board.daily
                ? "daily/" + std::to_string(board.day)
                : (board.battle ? "battle/" : "campaign/") + std::string(PERIOD_NAMES[std::size_t(board.period)]))
        + "/" + language;
    const auto it = m_cache.find(key);
    // The second test covers a clock that went back: made at 5000 and asked at 4000, the age of
    // -1000 would pass as fresh until the clock caught up.
    if (it != m_cache.end() && m_iCacheMs > 0 && nowMs - it->second.madeAtMs < m_iCacheMs
        && nowMs >= it->second.madeAtMs) {
        done(fromCache(it->second, api, matches(request.ifNoneMatch, it->second.etag)));
        return true;
    }
    // Counts the requests that the cache could not answer, before it is known whether the read
    // succeeds.
    ++m_storeReads;
    // Taken here and carried along, so a job that is run a second time asks for the same period.
    const int64_t wall = eng::clock().wallSeconds();
    // The views of the request are copied into strings, since the job can run after this call has
    // returned. `this` is captured bare: the object must outlive the jobs and replies still on
    // their way.
    m_queue.submit([this, board, wall, nowMs, api, key = std::move(key), language = std::string(language),
                       ifNoneMatch = std::string(request.ifNoneMatch), done = std::move(done)](Store& store) {
        // No player asks: 0 is never a player id.
        std::optional<BoardResult> result = board.daily ? store.dailyBoard(board.day, 0, TOP)
            : board.battle                              ? store.battleBoard(0, TOP)
                                                        : store.campaignBoard(board.period, wall, 0, TOP);
        // Captures copies of `key`, `done` and the rest, not moved values: the queue may run the
        // job again and needs them intact. Rendering and the cache update wait for the reply,
        // which runs on the network thread, so m_cache is not touched from the store's thread.
        return StoreQueue::Reply(
            [this, board, wall, nowMs, api, key, language, ifNoneMatch, done, result = std::move(result)] {
                // A failed read is not cached: the next request tries the store again, and an
                // older entry stays in place.
                if (!result) {
                    eng::logWarn("web: the leaderboard could not be read from the store");
                    done(plain(503, "the leaderboard cannot be read right now"));
                    return;
                }
                Cached fresh;
                // The time of the request, not of the reply, so the wait for the store counts
                // towards the entry's age.
                fresh.madeAtMs = nowMs;
                fresh.body = api ? renderJson(board, *result, wall) : renderHtml(board, *result, language);
                fresh.etag = etagOf(fresh.body);
                // Replaces an outdated entry for the key. The reference is used at once, and
                // fromCache copies what it needs before `done` runs.
                const Cached& cached = m_cache.insert_or_assign(key, std::move(fresh)).first->second;
                // A fresh read can still end in a 304: an unchanged page has the same bytes and so
                // the same tag. The JSON holds the second it was made in, so its tag changes when
                // it is rebuilt in a later second.
                done(fromCache(cached, api, matches(ifNoneMatch, cached.etag)));
            });
    });
    return true;
}

// Builds the answer for cached and newly made bodies alike. The headers are set before the 304
// branch so that both kinds of answer carry them.
WebAnswer WebLeaderboard::fromCache(const Cached& cached, bool api, bool notModified)
{
    WebAnswer a;
    a.headers.emplace_back("ETag", cached.etag);
    a.headers.emplace_back("Cache-Control", "public, max-age=1");
    // The page's language can depend on this request header, so shared caches must keep the
    // variants apart; the JSON does not depend on it.
    if (!api)
        a.headers.emplace_back("Vary", "Accept-Language");
    // The client already holds this body, and a 304 carries none.
    if (notModified) {
        a.status = 304;
        a.contentType.clear();
        a.body.clear();
        return a;
    }
    a.status = 200;
    a.contentType = api ? "application/json; charset=utf-8" : "text/html; charset=utf-8";
    a.body = cached.body;
    return a;
}

// Writes the fields that fit the board: a day and rule for daily, a period for campaign, neither
// for battle. An empty board gives an empty "entries" array.
std::string WebLeaderboard::renderJson(const Board& board, const BoardResult& result, int64_t wallSeconds) const
{
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("board");
    w.String(board.daily ? "daily" : board.battle ? "battle" : "campaign");
    if (board.daily) {
        w.Key("day");
        w.String(daily::dayText(board.day).c_str());
        w.Key("rule");
        w.Int(daily::dayBoard(board.day).rule);
    } else if (!board.battle) {
        w.Key("period");
        w.String(PERIOD_NAMES[std::size_t(board.period)]);
        w.Key("periodStart");
        // All time has no first second to show; periodStart's 0 would read as a date in 1970.
        if (board.period == Period::All)
            w.Null();
        else
            w.String(isoUtc(periodStart(board.period, wallSeconds)).c_str());
    }
    w.Key("generatedAt");
    w.String(isoUtc(wallSeconds).c_str());
    w.Key("entries");
    w.StartArray();
    int rank = 0;
    for (const BoardLine& line : result.top) {
        w.StartObject();
        w.Key("rank");
        // Counted from the store's order, so equal scores still get different ranks: 1, 2, 3.
        w.Int(++rank);
        w.Key("name");
        // The length is passed so that a name is not cut at a zero byte; the writer does the JSON
        // escaping.
        w.String(line.name.c_str(), rapidjson::SizeType(line.name.size()));
        w.Key("score");
        w.Int(line.score);
        if (board.daily) {
            w.Key("ms");
            w.Int(line.millis);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The newline is part of the body and therefore of its ETag.
    return std::string(out.GetString(), out.GetSize()) + "\n";
}

std::string WebLeaderboard::renderHtml(const Board& board, const BoardResult& result, std::string_view language) const
{
    const Words& t = language == "vi" ? VIETNAMESE : ENGLISH;
    // The tab number, as in Words::tabs. Daily and battle are tested first because the period
    // field is there for them too but means nothing.
    const int current = board.daily ? 5 : board.battle ? 4 : int(board.period);
    const int64_t today = daily::dayOfSeconds(eng::clock().wallSeconds());
    // Written for use inside an href, hence "&amp;": tab 1 gives
    // "?board=campaign&amp;period=week". `day` matters for tab 5 alone. Tabs 0 to 3 index
    // PERIOD_NAMES, so 4 and 5 must be caught before that.
    auto query = [&](int tab, int64_t day) {
        if (tab == 5)
            return "?board=daily&amp;day=" + daily::dayText(day);
        return tab == 4 ? std::string("?board=battle")
                        : std::string("?board=campaign&amp;period=") + PERIOD_NAMES[std::size_t(tab)];
    };
    // The query is never empty, so the language can be appended with "&amp;" in each case.
    auto link = [&](int tab, std::string_view lang, int64_t day) {
        return "/leaderboard" + query(tab, day) + "&amp;lang=" + std::string(lang);
    };

    std::string h;
    // An estimate that saves reallocations, not a limit: 20 lines reserve 4096 + 1920 = 6016
    // bytes.
    h.reserve(4096 + result.top.size() * 96);
    h += "<!DOCTYPE html>\n<html lang=\"";
    h += t.lang;
    h += "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Kovalo – ";
    h += t.title;
    h += "</title>\n<style>\n"
         "body{margin:0;font-family:\"DejaVu Sans\",Verdana,sans-serif;background:#1d4e7a;color:#fff}\n"
         "main{max-width:640px;margin:0 auto;padding:16px}\n"
         "h1{margin:8px 0 12px;font-size:1.8em;color:#ffd35c;text-shadow:0 2px 0 #7a3d00}\n"
         "nav{display:flex;flex-wrap:wrap;gap:6px;margin-bottom:8px}\n"
         "nav a{padding:6px "
         "12px;border-radius:16px;background:#2f6fa6;color:#fff;text-decoration:none;font-weight:bold}\n"
         "nav a.on{background:#ffd35c;color:#5a3200}\n"
         "nav.days a{padding:4px 9px;font-size:.85em;background:#28608f}\n"
         ".lang{float:right;color:#cfe6ff;font-size:.9em;margin-top:14px}\n"
         "p.since{margin:4px 0 10px;color:#cfe6ff;font-size:.9em}\n"
         "table{width:100%;border-collapse:collapse;background:#fdf6e3;color:#5a3214;border-radius:8px;overflow:hidden}"
         "\n"
         "th,td{padding:7px 10px;text-align:left}\n"
         "th{background:#e9d8a6}\n"
         "td.r,th.r{text-align:right;font-variant-numeric:tabular-nums}\n"
         "tr:nth-child(even) td{background:#f6ecd0}\n"
         "td.n{overflow-wrap:anywhere}\n"
         "p.empty{background:#fdf6e3;color:#5a3214;padding:16px;border-radius:8px}\n"
         "footer{margin-top:12px;color:#cfe6ff;font-size:.8em}\n"
         "</style>\n</head>\n<body>\n<main>\n<a class=\"lang\" href=\"";
    // Switches the language but keeps the board and the day being shown.
    h += link(current, language == "vi" ? "en" : "vi", board.day);
    h += "\">";
    h += t.otherLanguage;
    h += "</a>\n<h1>";
    h += t.title;
    h += "</h1>\n<nav>\n";
    for (int tab = 0; tab < 6; ++tab) {
        // The daily tab leads to today's board, even from the page of an older day.
        h += "<a href=\"" + link(tab, language, today) + "\"";
        if (tab == current)
            h += " class=\"on\"";
        h += ">";
        h += t.tabs[tab];
        h += "</a>\n";
    }
    h += "</nav>\n";
    if (board.daily) {
        // The days before: the same board of each of them.
        h += "<nav class=\"days\">\n";
        // Counted back from today, not from the day shown: with today 20000 the links run from
        // 20000 to 19994. A board older than that is shown without a marked link.
        for (int64_t d = today; d > today - DAILY_DAYS_SHOWN; --d) {
            h += "<a href=\"" + link(5, language, d) + "\"";
            if (d == board.day)
                h += " class=\"on\"";
            // Drops the year and its dash to keep the links short: "2024-03-09" shows as "03-09".
            h += ">" + daily::dayText(d).substr(5) + "</a>\n";
        }
        h += "</nav>\n";
    }
    h += "<p class=\"since\">";
    if (board.daily)
        h += std::string(t.dailyOf) + " " + daily::dayText(board.day);
    else if (board.battle || board.period == Period::All)
        h += t.allTime;
    else
        h += std::string(t.since) + " " + humanUtc(periodStart(board.period, eng::clock().wallSeconds()));
    h += "</p>\n";
    if (result.top.empty()) {
        h += "<p class=\"empty\">";
        h += t.empty;
        h += "</p>\n";
    } else {
        h += "<table>\n<thead><tr><th class=\"r\">";
        h += t.rank;
        h += "</th><th>";
        h += t.name;
        h += "</th><th class=\"r\">";
        h += board.battle ? t.points : t.score;
        // This heading and the time cell in the rows below depend on the same condition; changing
        // one alone would shift the columns.
        if (board.daily) {
            h += "</th><th class=\"r\">";
            h += t.time;
        }
        h += "</th></tr></thead>\n<tbody>\n";
        int rank = 0;
        for (const BoardLine& line : result.top) {
            h += "<tr><td class=\"r\">" + std::to_string(++rank) + "</td><td class=\"n\">";
            h += line.name.empty() ? std::string(t.noName) : escapeHtml(line.name);
            h += "</td><td class=\"r\">" + std::to_string(line.score);
            if (board.daily)
                h += "</td><td class=\"r\">" + secondsText(line.millis);
            h += "</td></tr>\n";
        }
        h += "</tbody>\n</table>\n";
    }
    h += "<footer>";
    h += board.daily ? t.dailyNote : t.updated;
    h += " · <a style=\"color:#cfe6ff\" href=\"/api/leaderboard";
    // Leads to the same board and day as JSON. No language is added, as the JSON is the same in
    // both.
    h += query(current, board.day);
    h += "\">JSON</a></footer>\n</main>\n</body>\n</html>\n";
    return h;
}

} // namespace srv
