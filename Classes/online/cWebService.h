// Where the game's web service lives and the web pages the game opens, as settings: the base
// address of the web service (the country lookup), the fan page, the store page and the rating
// page. Each is a text in the settings store with a working default; the desktop program can
// also name the web service on its command line. Only http(s) addresses are ever used: a stored
// value of another kind falls back to the default. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class cWebService {
public:
    /// The web service of the game server on this machine.
    static constexpr const char* DEFAULT_BASE = "http://127.0.0.1:50002/";
    /// Settings keys.
    static constexpr const char* KEY_BASE = "web_service_url";
    static constexpr const char* KEY_FAN_PAGE = "fanpage_link";
    static constexpr const char* KEY_STORE = "store_link";
    static constexpr const char* KEY_RATING = "rating_link";
    /// The country lookup, below the base address.
    static constexpr const char* COUNTRY_PATH = "cloud/player/?method=get-country";

    /// The base address named on the command line; it wins over the stored setting for the
    /// whole process. An empty text removes it. False (and nothing changes) when `url` is not
    /// an http(s) address.
    static bool setBaseOverride(std::string_view url);

    /// The web service's base address, ending in "/": the command line's, else the setting's,
    /// else DEFAULT_BASE.
    static std::string baseAddress();
    /// The country lookup address.
    static std::string countryLookupAddress();

    /// The pages the game opens. Their default is the web service's own front page, the
    /// project's page on the server the game plays on, so that they follow the base address.
    static std::string fanPageLink();
    static std::string storeLink();
    static std::string ratingLink();

    /// An absolute http:// or https:// address with a host and without white space or control
    /// characters.
    static bool isWebLink(std::string_view link);

    /// The country code of a lookup answer: the text at data.country.iso_code with A-Z lowered,
    /// or "" when a member on the way is missing or is not of the expected kind. Nothing when
    /// the body is not JSON.
    static std::optional<std::string> countryOfAnswer(std::string_view body);
};
