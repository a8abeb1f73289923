// The platform shell of the desktop program: language from the locale environment, a device id
// kept in the data folder, network state from the interfaces that are up, links opened with
// xdg-open (started directly, never through a shell), analytics appended to a local file and
// advertising accepted and ignored.
#pragma once

#include "engine/platform/PlatformShell.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ifaddrs;

namespace eng {

class DesktopPlatformShell final : public PlatformShell {
public:
    /// Reads one environment variable; nullptr when unset.
    using EnvReader = std::function<const char*(const char*)>;
    /// Starts a program with its argument vector (argv[0] is the program name looked up in
    /// PATH); returns whether it could be started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    struct Options {
        /// Writable folder of the device id and the analytics log; created when missing.
        std::filesystem::path dataDir;
        /// Page that ratingUs opens (the desktop program gives the game's rating setting).
        std::string ratingLink;
        /// Program that opens links.
        std::string opener = "xdg-open";
        EnvReader env; ///< empty: the process environment
        Launcher launcher; ///< empty: spawnDetached
    };

    explicit DesktopPlatformShell(Options options);

    std::string getPhoneLanguage() override;
    std::string getPhoneUID() override;
    bool checkNetworkConnection() override;
    void openLink(std::string_view link) override;
    void openMarketLink(std::string_view link) override;
    void ratingUs() override;
    void flurryCall(std::string_view category, std::string_view action, std::string_view label) override;
    void registerServices() override { }
    void showBanner() override { }
    void hideBanner() override { }
    void showFullScreenAd() override { }

    /// File names inside the data folder.
    static constexpr const char* kDeviceIdFile = "device_id.txt";
    static constexpr const char* kAnalyticsFile = "analytics.log";

    /// Language code of a locale value: "vi_VN.UTF-8" gives "vi", "C" and "POSIX" give "en";
    /// empty when the value names no language.
    static std::string languageOfLocale(std::string_view locale);
    /// Whether a link may be handed to the opener: http, https or a store link ("market:"),
    /// with no white space or control characters. Anything else is refused.
    static bool isOpenableLink(std::string_view link, bool allowStore);
    /// Whether an interface list holds a non-loopback interface that is up and has an address.
    static bool hasUsableInterface(const ifaddrs* list);
    /// Starts argv[0] (looked up in PATH) in a detached grandchild with fork and execve, so no
    /// shell ever reads the arguments and no zombie is left behind.
    static bool spawnDetached(const std::vector<std::string>& argv);

private:
    void open(std::string_view link, bool allowStore);

    Options m_options;
    std::string m_deviceId; ///< cached once read or created
};

} // namespace eng
