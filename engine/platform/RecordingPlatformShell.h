// A platform shell for tests: answers with values the test sets and records every call.
#pragma once

#include "engine/platform/PlatformShell.h"

#include <string>
#include <vector>

namespace eng {

class RecordingPlatformShell final : public PlatformShell {
public:
    struct Call {
        std::string name; ///< the operation, e.g. "openLink"
        std::vector<std::string> args; ///< its text arguments in order
    };

    /// Answers of the queries.
    std::string language = "en";
    std::string uid;
    bool network = true;
    /// Whether the shell says it can show advertisements (off, as on the desktop).
    bool ads = false;

    std::string getPhoneLanguage() override;
    std::string getPhoneUID() override;
    bool checkNetworkConnection() override;
    void openLink(std::string_view link) override;
    void openMarketLink(std::string_view link) override;
    void ratingUs() override;
    void flurryCall(std::string_view category, std::string_view action, std::string_view label) override;
    void registerServices() override;
    void showBanner() override;
    void hideBanner() override;
    void showFullScreenAd() override;
    bool canShowAds() const override { return ads; }

    const std::vector<Call>& calls() const { return m_calls; }
    /// How many calls of operation `name` were made.
    int count(std::string_view name) const;
    void clear() { m_calls.clear(); }

private:
    void record(std::string name, std::vector<std::string> args = {});
    std::vector<Call> m_calls;
};

} // namespace eng
