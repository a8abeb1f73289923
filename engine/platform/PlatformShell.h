// The calls the game makes into the program that hosts it: device language and identity,
// network availability, links and store pages, analytics events and advertising. Every call
// returns at once and reports no failure; the shell does its work on its own.
#pragma once

#include <string>
#include <string_view>

namespace eng {

class PlatformShell {
public:
    virtual ~PlatformShell() = default;

    /// Two-letter code of the device language ("vi", "en", ...); "en" when unknown.
    virtual std::string getPhoneLanguage() = 0;
    /// An identifier that stays the same on this device; empty when the device has none.
    virtual std::string getPhoneUID() = 0;
    /// True only when a network connection is up.
    virtual bool checkNetworkConnection() = 0;
    /// Opens a web link in the browser.
    virtual void openLink(std::string_view link) = 0;
    /// Opens the app store at a link.
    virtual void openMarketLink(std::string_view link) = 0;
    /// Opens the store at the game's rating page.
    virtual void ratingUs() = 0;
    /// Records one analytics event.
    virtual void flurryCall(std::string_view category, std::string_view action, std::string_view label) = 0;

    /// Registers the analytics and advertising services (once, at launch).
    virtual void registerServices() = 0;
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void showFullScreenAd() = 0;
    /// Whether an advertising service is there to show a full-screen advertisement (none on
    /// the desktop): without one the game makes no offer that mentions advertisements.
    virtual bool canShowAds() const { return false; }
};

/// A shell that has nothing to offer: English, no id, no network, every request ignored.
class NullPlatformShell final : public PlatformShell {
public:
    std::string getPhoneLanguage() override { return "en"; }
    std::string getPhoneUID() override { return {}; }
    bool checkNetworkConnection() override { return false; }
    void openLink(std::string_view) override { }
    void openMarketLink(std::string_view) override { }
    void ratingUs() override { }
    void flurryCall(std::string_view, std::string_view, std::string_view) override { }
    void registerServices() override { }
    void showBanner() override { }
    void hideBanner() override { }
    void showFullScreenAd() override { }
};

/// Whether `link` may be handed to a browser or a store: an absolute http:// or https://
/// address with a host (with `allowStore`, a market:// link too), without white space or
/// control characters. Links that come from settings or from a server pass through here.
bool isOpenableLink(std::string_view link, bool allowStore = false);

/// The process-wide shell: a NullPlatformShell until the host program installs its own.
PlatformShell& platformShell();
/// Installs `shell` (nullptr restores the null shell). The caller keeps ownership and must
/// restore before destroying it. Main thread only.
void setPlatformShell(PlatformShell* shell);

/// Installs a shell for the lifetime of a scope, then puts back the previous one.
class ScopedPlatformShell {
public:
    explicit ScopedPlatformShell(PlatformShell& shell);
    ~ScopedPlatformShell();
    ScopedPlatformShell(const ScopedPlatformShell&) = delete;
    ScopedPlatformShell& operator=(const ScopedPlatformShell&) = delete;

private:
    PlatformShell* m_previous;
};

} // namespace eng
