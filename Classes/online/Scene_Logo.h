// The start-up screen: the maker's logo for at least three seconds while the settings are
// loaded, the country is asked of the web service once per install (it chooses the language),
// the player gets a user id and the connection to the game server is opened; then the saved
// progress is loaded, the title music drawn and the main menu opened. A click or a key once the
// settings are loaded goes to the main menu at once.
#pragma once

#include "app/cScreen.h"

#include "engine/net/HttpClient.h"

#include <cstdint>
#include <string>

class Scene_Logo : public cScreenOf<Scene_Logo> {
public:
    static constexpr const char* LAYOUT = "uiLogo.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgLogo", cWidgetUse::Image},
        {"bmlStatus", cWidgetUse::BitmapLabel},
    };
    static constexpr std::string_view TEXTS[] = {"TXT_COUNTRY_ERROR"};

    /// The logo stays at least this long, counted from when the screen was built.
    static constexpr int64_t MIN_SHOW_MS = 3000;
    /// It waits for the country answer until this long after it was built.
    static constexpr int64_t MAX_WAIT_MS = 5000;

    bool init() override;
    void onEnter() override;

    /// Asks the web service for the country (sendRequest with the lookup address).
    void requestCountryCode();
    /// Starts one GET of `url`, or completes at once when the device reports no network.
    void sendRequest(const std::string& url);
    /// The answer of the lookup, on the main thread.
    void onHttpRequestCompleted(const eng::HttpResponse& response);
    /// No answer is awaited any more.
    void requestCompleted() { m_bRequestDone = true; }

    bool m_bRequestDone = true; ///< no web-service answer is awaited
    int64_t m_iEnterTime = 0; ///< ms, when the screen was entered
    int64_t m_iStartTime = 0; ///< ms, when the screen was built; the waits count from here

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    void onKeyReleased(eng::KeyCode key) override;

protected:
    void onFrame(float dt) override;

private:
    /// Shows why the lookup failed (the screen is still on show for a moment).
    void showLookupError(const std::string& why);

    void skip();

    bool m_bLeaving = false; ///< the main menu has been asked for
    bool m_bSettingsLoaded = false; ///< onEnter has read the settings
    bool m_bSkipped = false; ///< a click or a key asked to go on
};
