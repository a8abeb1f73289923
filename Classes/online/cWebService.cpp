// The web service's address and the game's web pages.
#include "online/cWebService.h"

#include "engine/platform/PlatformShell.h"

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

#include <rapidjson/document.h>

namespace {

/// The command line's base address (empty: none), for the whole process.
std::string& baseOverride()
{
    static std::string value;
    return value;
}

std::string withSlash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

/// The stored link under `key` when it is a web link; `fallback` otherwise (a value of another
/// kind is named once in the log, since it can only come from a hand-edited settings file).
std::string storedLink(const char* key, const std::string& fallback)
{
    const eng::SettingsStore& store = eng::SettingsStore::getInstance();
    if (!store.contains(key))
        return fallback;
    std::string value = store.getString(key);
    if (cWebService::isWebLink(value))
        return value;
    eng::logOnce(std::string("web-link-") + key, eng::LogLevel::Warn,
        std::string("settings: ") + key + " is not an http(s) address; using " + fallback);
    return fallback;
}

} // namespace

bool cWebService::setBaseOverride(std::string_view url)
{
    if (url.empty()) {
        baseOverride().clear();
        return true;
    }
    if (!isWebLink(url))
        return false;
    baseOverride() = withSlash(std::string(url));
    return true;
}

std::string cWebService::baseAddress()
{
    if (!baseOverride().empty())
        return baseOverride();
    return withSlash(storedLink(KEY_BASE, DEFAULT_BASE));
}

std::string cWebService::countryLookupAddress()
{
    return baseAddress() + COUNTRY_PATH;
}

std::string cWebService::fanPageLink()
{
    return storedLink(KEY_FAN_PAGE, baseAddress());
}

std::string cWebService::storeLink()
{
    return storedLink(KEY_STORE, baseAddress());
}

std::string cWebService::ratingLink()
{
    return storedLink(KEY_RATING, baseAddress());
}

bool cWebService::isWebLink(std::string_view link)
{
    return eng::isOpenableLink(link);
}

std::optional<std::string> cWebService::countryOfAnswer(std::string_view body)
{
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    if (doc.HasParseError())
        return std::nullopt;
    std::string code;
    if (doc.IsObject()) {
        const auto data = doc.FindMember("data");
        if (data != doc.MemberEnd() && data->value.IsObject()) {
            const auto country = data->value.FindMember("country");
            if (country != data->value.MemberEnd() && country->value.IsObject()) {
                const auto iso = country->value.FindMember("iso_code");
                if (iso != country->value.MemberEnd() && iso->value.IsString())
                    code.assign(iso->value.GetString(), iso->value.GetStringLength());
            }
        }
    }
    for (char& c : code)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return code;
}
