// Country lookups through libmaxminddb, and the web service's one route.
#include "server/core/WebService.h"

#ifdef KOVALO_HAVE_MAXMINDDB
#include <maxminddb.h>
#endif

#include <cctype>

namespace srv {

// Answers a web request with JSON naming the country of the peer's address. answerWebRequest
// checks method, path and query, asks the CountryLookup it is given, and takes the default country
// when that returns an empty text. The database handle sits behind Impl, which keeps the MaxMind
// header out of the class's own header. Lookups find nothing until open has succeeded; built
// without KOVALO_HAVE_MAXMINDDB, open fails and every lookup is empty.
struct CountryLookup::Impl {
#ifdef KOVALO_HAVE_MAXMINDDB
    MMDB_s db{};
#endif
    bool open = false;
};

CountryLookup::CountryLookup()
    : m_impl(std::make_unique<Impl>())
{
}

CountryLookup::~CountryLookup()
{
#ifdef KOVALO_HAVE_MAXMINDDB
    // The flag is set only after MMDB_open succeeded, so a handle that never opened is not closed.
    if (m_impl->open)
        MMDB_close(&m_impl->db);
#endif
}

bool CountryLookup::open(const std::string& path, std::string& error)
{
#ifdef KOVALO_HAVE_MAXMINDDB
    const int rc = MMDB_open(path.c_str(), MMDB_MODE_MMAP, &m_impl->db);
    if (rc != MMDB_SUCCESS) {
        error = "cannot open the country database " + path + ": " + MMDB_strerror(rc);
        return false;
    }
    m_impl->open = true;
    return true;
#else
    error = "this build has no MaxMind support; cannot use " + path;
    return false;
#endif
}

bool CountryLookup::isOpen() const
{
    return m_impl->open;
}

std::string CountryLookup::country(const std::string& address) const
{
#ifdef KOVALO_HAVE_MAXMINDDB
    if (!m_impl->open)
        return {};
    int gaiError = 0, mmdbError = 0;
    MMDB_lookup_result_s result = MMDB_lookup_string(&m_impl->db, address.c_str(), &gaiError, &mmdbError);
    // gaiError reports text that is no numeric address, mmdbError a failed lookup; both end like
    // an address that is not found.
    if (gaiError != 0 || mmdbError != MMDB_SUCCESS || !result.found_entry)
        return {};
    // The registered country counts only when "country" yields no usable code.
    for (const char* field : {"country", "registered_country"}) {
        MMDB_entry_data_s data{};
        if (MMDB_get_value(&result.entry, &data, field, "iso_code", nullptr) != MMDB_SUCCESS || !data.has_data
            || data.type != MMDB_DATA_TYPE_UTF8_STRING || data.data_size != 2)
            continue;
        // The library's string is not null-terminated, so its length is given.
        std::string code(data.utf8_string, 2);
        if (!std::isalpha(static_cast<unsigned char>(code[0])) || !std::isalpha(static_cast<unsigned char>(code[1])))
            continue;
        for (char& ch : code)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return code;
    }
    return {};
#else
    (void)address;
    return {};
#endif
}

HttpAnswer answerWebRequest(std::string_view method, std::string_view target, const std::string& peerAddress,
    const CountryLookup& lookup, const std::string& defaultCountry)
{
    // Starts as the 404 that every early return below hands back.
    HttpAnswer answer;
    if (method != "GET")
        return answer;
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    if (path != "/cloud/player/" || question == std::string_view::npos)
        return answer;
    // The query must name the method; other parameters are allowed and ignored. A method given
    // more than once counts with its last value, as every repeated parameter does.
    std::string_view query = target.substr(question + 1);
    bool asked = false;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // "method=x&method=get-country" is accepted, the reverse order gives 404, and so does a
        // bare "method" coming last.
        if (pair.substr(0, pair.find('=')) == "method")
            asked = pair == "method=get-country";
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    if (!asked)
        return answer;
    std::string code = lookup.country(peerAddress);
    if (code.empty())
        code = defaultCountry;
    answer.status = 200;
    answer.contentType = "application/json";
    answer.body = "{\"data\":{\"country\":{\"iso_code\":\"" + code + "\"}}}";
    return answer;
}

} // namespace srv
