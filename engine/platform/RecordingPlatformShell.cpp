// Recording platform shell for tests.
#include "engine/platform/RecordingPlatformShell.h"

#include <algorithm>
#include <utility>

namespace eng {

// Appends each shell call to one list, in call order, under the method's own name and with its
// text arguments. The query methods record first and then answer from public fields that the test
// sets beforehand, while the other methods do nothing but record. A test then reads the list back
// or counts entries by name.
void RecordingPlatformShell::record(std::string name, std::vector<std::string> args)
{
    m_calls.push_back(Call{std::move(name), std::move(args)});
}

// The match is exact and case-sensitive, so a misspelt name gives 0 rather than an error.
int RecordingPlatformShell::count(std::string_view name) const
{
    return static_cast<int>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.name == name; }));
}

std::string RecordingPlatformShell::getPhoneLanguage()
{
    record("getPhoneLanguage");
    return language;
}

std::string RecordingPlatformShell::getPhoneUID()
{
    record("getPhoneUID");
    return uid;
}

bool RecordingPlatformShell::checkNetworkConnection()
{
    record("checkNetworkConnection");
    return network;
}

void RecordingPlatformShell::openLink(std::string_view link)
{
    // The view is copied into an owned string because the recorded call can outlive the caller's
    // buffer.
    record("openLink", {std::string(link)});
}

void RecordingPlatformShell::openMarketLink(std::string_view link)
{
    record("openMarketLink", {std::string(link)});
}

void RecordingPlatformShell::ratingUs()
{
    record("ratingUs");
}

void RecordingPlatformShell::flurryCall(std::string_view category, std::string_view action, std::string_view label)
{
    // The arguments keep the order category, action, label, so a test finds the label at args[2].
    record("flurryCall", {std::string(category), std::string(action), std::string(label)});
}

void RecordingPlatformShell::registerServices()
{
    record("registerServices");
}

void RecordingPlatformShell::showBanner()
{
    record("showBanner");
}

void RecordingPlatformShell::hideBanner()
{
    record("hideBanner");
}

void RecordingPlatformShell::showFullScreenAd()
{
    record("showFullScreenAd");
}

} // namespace eng
