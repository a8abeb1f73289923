// The screen base.
#include "app/cScreen.h"

#include "app/cAppSession.h"
#include "app/cScreenRegistry.h"
#include "kdx/kdxUtils.h"
#include "toolkit/cUtils.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/ui/LayoutReader.h"

// Builds a screen from its layout file, then turns input and frames into calls that a derived
// screen overrides. initScreen has to succeed first, since it sets the root that find and the
// fitting helpers search and connects the buttons, keys and frame update. A released button goes
// through touchEvent to onButton, and a released back key goes to onBackKey. openScreen leaves for
// another screen by its registered name.
eng::Size cScreen::visibleSize()
{
    return eng::Director::getInstance().getVisibleSize();
}

eng::ui::Widget* cScreen::find(std::string_view name) const
{
    return m_pRoot ? eng::ui::findByName(m_pRoot.get(), name) : nullptr;
}

bool cScreen::initScreen(std::string_view layoutFile, Localize localize)
{
    // On failure nothing further is set up, so a derived init has to stop and return false as
    // well; create then drops the layer.
    m_pRoot = eng::ui::LayoutReader::loadFile(layoutFile);
    if (!m_pRoot) {
        eng::logError("screen: cannot load its layout " + std::string(layoutFile));
        return false;
    }
    m_strLayoutFile = std::string(layoutFile);
    addChild(m_pRoot);
    // A layout that does not match the code would leave a button dead or a label empty without
    // a word; say what is wrong, once per problem, and go on with what is there.
    for (const std::string& problem : cLayoutCatalog::mismatches(m_pRoot.get(), widgetUses()))
        eng::logError("screen: " + m_strLayoutFile + ": " + problem);
    if (localize == Localize::Light)
        cUtils::setLocalize(m_pRoot.get());
    else if (localize == Localize::Full)
        cUtils::localizeScene(m_pRoot.get());
    fitBackground();
    // The buttons live inside this layer, so they never outlive the handler's target.
    cUtils::registerTouchHandle(
        m_pRoot.get(), [this](eng::ui::Widget* sender, eng::ui::TouchEventType type) { touchEvent(sender, type); });
    enableKeyEvents();
    scheduleUpdate();
    m_pKeyFocus = eng::ui::KeyFocus::create();
    addChild(m_pKeyFocus, KEY_FOCUS_Z);
    return true;
}

void cScreen::fitBackground(std::string_view name)
{
    cUtils::backgroundResize(find(name), visibleSize(), designSize());
}

void cScreen::align(std::string_view name, int horizontal, int vertical)
{
    cUtils::alignment(find(name), horizontal, vertical, visibleSize(), designSize());
}

void cScreen::fitPanel(std::string_view name)
{
    cUtils::panelResize(find(name), visibleSize(), designSize());
}

void cScreen::touchEvent(eng::ui::Widget* sender, eng::ui::TouchEventType type)
{
    if (type != eng::ui::TouchEventType::Ended || !sender)
        return;
    // The handler runs before the click, so its answer can still suppress the sound.
    if (onButton(sender->getName()))
        kdx::kdxUtils::playSoundFeedback();
}

void cScreen::onKeyReleased(eng::KeyCode key)
{
    if (eng::toInt(key) == KEY_BACK)
        onBackKey();
}

void cScreen::update(float dt)
{
    // An override of update that does not call this one loses both onFrame and the session's step.
    onFrame(dt);
    cAppSession::current().frame(this);
}

void cScreen::replaceScene(eng::RefPtr<eng::Scene> scene)
{
    eng::Director::getInstance().replaceScene(std::move(scene));
}

bool cScreen::openScreen(std::string_view name)
{
    eng::RefPtr<eng::Scene> scene = cScreenRegistry::create(name);
    // Catches names that are not registered. A screen whose init failed still arrives here as a
    // scene, only without a layer.
    if (!scene) {
        eng::logInfo("screen: " + std::string(name) + " is not part of this build; staying here");
        return false;
    }
    replaceScene(std::move(scene));
    return true;
}
