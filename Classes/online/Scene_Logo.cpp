// The start-up screen.
#include "online/Scene_Logo.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "online/cWebService.h"
#include "toolkit/cUtils.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformShell.h"
#include "engine/ui/Text.h"

bool Scene_Logo::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("imgLogo", 5, 2);
    align("bmlStatus", 5, 3);
    m_iStartTime = gamekit::System::currentTimeMillis();
    enableTouches(true); // a click skips the logo
    return true;
}

bool Scene_Logo::onTouchBegan(const eng::Touch&)
{
    return true;
}

void Scene_Logo::onTouchEnded(const eng::Touch&)
{
    skip();
}

void Scene_Logo::onKeyReleased(eng::KeyCode)
{
    skip();
}

void Scene_Logo::skip()
{
    // Only once the settings are in: the main menu needs them. A country answer still awaited
    // is read when it comes, as after a lookup that outlasts the logo.
    if (m_bSettingsLoaded)
        m_bSkipped = true;
}

void Scene_Logo::onEnter()
{
    cScreen::onEnter();
    eng::platformShell().hideBanner();
    eng::platformShell().flurryCall("", "Kovalo Online", "Start");
    m_iEnterTime = gamekit::System::currentTimeMillis();
    m_bRequestDone = true;

    cSavedProgress::getInstance()->loadConfig();
    cProfiler* profile = cProfiler::getInstance();
    if (profile->m_strCountryCode.empty())
        requestCountryCode();
    if (profile->m_strUserId.empty()) {
        profile->m_strUserId = profile->getPhoneUDIDURL();
        cSavedProgress::getInstance()->saveConfig();
    }
    cGameUser::getInstance()->openLink();
    m_bSettingsLoaded = true;
}

void Scene_Logo::onFrame(float)
{
    const int64_t t = gamekit::System::currentTimeMillis() - m_iStartTime;
    if (!m_bSkipped && t <= MIN_SHOW_MS)
        return;
    if (!m_bSkipped && !m_bRequestDone && t <= MAX_WAIT_MS)
        return;
    if (m_bLeaving)
        return;
    m_bLeaving = true;
    cSavedProgress::getInstance()->load();
    cProfiler::getInstance()->m_iMusicTrack = gamekit::cGameKit::getRandom(0, 3);
    openScreen(screens::MAIN_MENU);
}

void Scene_Logo::requestCountryCode()
{
    sendRequest(cWebService::countryLookupAddress());
}

void Scene_Logo::sendRequest(const std::string& url)
{
    if (!eng::platformShell().checkNetworkConnection()) {
        requestCompleted();
        return;
    }
    // Cleared before the request starts, so that it cannot overwrite the completion set by the
    // answer.
    m_bRequestDone = false;
    // The request holds the screen until its answer has been read, so an answer that comes
    // after the main menu has replaced the screen still sets the country and the language.
    eng::RefPtr<Scene_Logo> self(this);
    eng::HttpClient::getInstance().get(
        url, [self](const eng::HttpResponse& response) { self->onHttpRequestCompleted(response); });
}

void Scene_Logo::onHttpRequestCompleted(const eng::HttpResponse& response)
{
    if (!response.succeeded()) {
        const std::string why
            = !response.error.empty() ? response.error : "HTTP status " + std::to_string(response.status);
        showLookupError(why);
        requestCompleted();
        eng::HttpClient::destroyInstance();
        return;
    }
    if (response.body.empty()) {
        // Nothing to read: the screen waits for its limit and the lookup is made again at the
        // next start.
        showLookupError("empty answer");
        return;
    }
    if (const std::optional<std::string> code = cWebService::countryOfAnswer(response.body)) {
        cProfiler* profile = cProfiler::getInstance();
        // JSON without a code yields "", which selects language 0 and leaves the country empty, so
        // the next start asks again. "VN" arrives here as "vn" and selects 1.
        profile->m_strCountryCode = *code;
        profile->setLanguage(*code == "vn" ? 1 : 0); // also saves the settings
    } else {
        showLookupError("the answer is not JSON");
    }
    requestCompleted();
    eng::HttpClient::destroyInstance();
}

void Scene_Logo::showLookupError(const std::string& why)
{
    eng::logWarn("country lookup at " + cWebService::countryLookupAddress() + " failed: " + why);
    if (auto* status = find<eng::ui::TextBMFont>("bmlStatus")) {
        status->setString(cUtils::getText("TXT_COUNTRY_ERROR"));
        status->setVisible(true);
    }
}
