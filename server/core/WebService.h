// The country web service's answers, apart from the HTTP plumbing: the route, and the country
// of a peer from a MaxMind-format database or the configured default.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace srv {

/// Country of an IP address from a MaxMind-format (.mmdb) database.
class CountryLookup {
public:
    CountryLookup();
    ~CountryLookup();
    CountryLookup(const CountryLookup&) = delete;
    CountryLookup& operator=(const CountryLookup&) = delete;

    /// Opens the database; false with `error` set when it cannot be used.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const;
    /// The upper-case two-letter code for the address ("1.2.3.4" or an IPv6 text), or empty
    /// when the database has no country for it (or none is open).
    std::string country(const std::string& address) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct HttpAnswer {
    int status = 404;
    std::string contentType = "text/plain";
    std::string body = "not found\n";
};

/// The answer to one request: GET /cloud/player/?method=get-country gives
/// {"data":{"country":{"iso_code":"XX"}}} for the peer's address; anything else is 404.
HttpAnswer answerWebRequest(std::string_view method, std::string_view target, const std::string& peerAddress,
    const CountryLookup& lookup, const std::string& defaultCountry);

} // namespace srv
