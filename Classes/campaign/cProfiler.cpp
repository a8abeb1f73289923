// The player's profile.
#include "campaign/cProfiler.h"

#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"

cProfiler* cProfiler::getInstance()
{
    static cProfiler instance;
    return &instance;
}

void cProfiler::resetToDefaults()
{
    *this = cProfiler();
}

void cProfiler::setLanguage(int language)
{
    // The field is set before saveConfig, which writes the language number from the profile;
    // saving first would store the old one.
    m_iLanguageId = language;
    cUtils::setLanguage(language);
    cSavedProgress::getInstance()->saveConfig();
}

std::string cProfiler::getPhoneUDID()
{
    std::string id = eng::platformShell().getPhoneUID();
    if (id.empty())
        id = std::to_string(gamekit::System::currentTimeMillis());
    // Only the field in memory changes here; the id reaches the settings store when saveConfig
    // next runs.
    m_strUserId = id;
    return id;
}

std::string cProfiler::getPhoneUDIDURL()
{
    return gamekit::cGameKit::replace(getPhoneUDID(), " ", "%20");
}
