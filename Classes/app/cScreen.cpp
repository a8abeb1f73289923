// The screen base.
#include "app/cScreen.h"

#include "app/cAppSession.h"
#include "app/cScreenRegistry.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Tooltip.h"

// Builds a screen from a layout file and then drives it. initScreen loads the widget tree,
// localises and centres it, and only then turns on buttons, keys, updates, key focus and captions.
// Centring records each moved widget's layout position and the full-screen panels; align, fitPanel
// and fitBar work from these records, so a screen calls them after initScreen. From then on
// finished touches go to onButton, the back key to onBackKey, and each update to onFrame and then
// the application session.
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
    m_pRoot = eng::ui::LayoutReader::loadFile(layoutFile);
    // Leaving here, before the update is scheduled, lets create drop the half-built layer; the
    // layout name also stays empty.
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
    centreLayout();
    fitBackground();
    // The buttons live inside this layer, so they never outlive the handler's target.
    cUtils::registerTouchHandle(
        m_pRoot.get(), [this](eng::ui::Widget* sender, eng::ui::TouchEventType type) { touchEvent(sender, type); });
    enableKeyEvents();
    scheduleUpdate();
    m_pKeyFocus = eng::ui::KeyFocus::create();
    m_pKeyFocus->setDefaultButtons(defaultButtons());
    addChild(m_pKeyFocus, KEY_FOCUS_Z);
    giveTooltips(m_pRoot.get(), m_strLayoutFile);
    addChild(eng::ui::Tooltip::create(TOOLTIP_FONT, TOOLTIP_SCALE), TOOLTIP_Z);
    return true;
}

std::string cScreen::tooltipScope(std::string_view layoutFile)
{
    // "uiMainMenu.json" loses "ui", then everything from the last dot, which leaves "MainMenu". A
    // name with neither passes through unchanged.
    std::string_view stem = layoutFile;
    if (stem.starts_with("ui"))
        stem.remove_prefix(2);
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos)
        stem = stem.substr(0, dot);
    return std::string(stem);
}

void cScreen::giveTooltips(eng::Node* root, std::string_view layoutFile)
{
    if (!root)
        return;
    // An unnamed button gets no caption, since the text id is built from its name; its children
    // are still visited below.
    if (auto* button = dynamic_cast<eng::ui::Button*>(root); button && !button->getName().empty()) {
        const std::string& name = button->getName();
        const char* text = cUtils::getText((TOOLTIP_PREFIX + tooltipScope(layoutFile) + "_" + name).c_str());
        if (cUtils::isNotFound(text))
            text = cUtils::getText((TOOLTIP_PREFIX + name).c_str());
        if (!cUtils::isNotFound(text))
            button->setTooltip(text);
    }
    for (const auto& child : root->getChildren())
        giveTooltips(child.get(), layoutFile);
}

bool cScreen::isFullScreenPanel(const eng::Node* node)
{
    // The size is compared exactly with 800 x 480, so a panel must be tested before it is grown to
    // the window.
    const auto* panel = dynamic_cast<const eng::ui::Layout*>(node);
    return panel && panel->getPosition() == eng::Vec2(0, 0) && panel->getAnchorPoint() == eng::Vec2(0, 0)
        && panel->getContentSize() == designSize();
}

void cScreen::centreLayout()
{
    const eng::Size visible = visibleSize();
    if (visible == designSize())
        return;
    // Half the surplus on each axis: a visible size of 960 x 480 gives (80, 0), and a widget laid
    // out at (100, 50) moves to (180, 50). Deeper widgets move with their parent, so only children
    // of full-screen panels are shifted.
    const eng::Vec2 offset((visible.width - DESIGN_WIDTH) / 2, (visible.height - DESIGN_HEIGHT) / 2);
    m_pRoot->setContentSize(visible);
    m_fullScreenPanels.insert(m_pRoot.get());
    centreChildren(m_pRoot.get(), offset);
}

void cScreen::centreChildren(eng::Node* parent, eng::Vec2 offset)
{
    for (const auto& child : parent->getChildren()) {
        m_designPositions[child.get()] = child->getPosition();
        if (isFullScreenPanel(child.get())) {
            // It keeps covering the whole window (a dim backdrop, a panel that takes every
            // touch); what it holds is centred.
            child->setContentSize(visibleSize());
            // Once grown, the panel no longer passes isFullScreenPanel; this set is how align and
            // fitPanel still recognise it.
            m_fullScreenPanels.insert(child.get());
            centreChildren(child.get(), offset);
        } else {
            child->setPosition(child->getPosition() + offset);
        }
    }
}

void cScreen::fitBackground(std::string_view name)
{
    cUtils::backgroundResize(find(name), visibleSize(), designSize());
}

void cScreen::align(std::string_view name, int horizontal, int vertical)
{
    eng::Node* widget = find(name);
    if (!widget || m_fullScreenPanels.contains(widget))
        return; // a full-screen panel already covers the window
    // From the layout's own position: the centring above is one more way of placing it.
    if (const auto it = m_designPositions.find(widget); it != m_designPositions.end())
        widget->setPosition(it->second);
    cUtils::alignment(widget, horizontal, vertical, visibleSize(), designSize());
    // An axis whose code did not ask for an edge or the centre gets its centring back, because the
    // reset to the layout position removed it. With codes 4 and 0 at 960 x 600, x is left to the
    // alignment and y gains (600 - 480) / 2 = 60.
    if (horizontal != 4 && horizontal != 5 && horizontal != 6)
        widget->setPositionX(widget->getPositionX() + (visibleSize().width - DESIGN_WIDTH) / 2);
    if (vertical != 1 && vertical != 2 && vertical != 3)
        widget->setPositionY(widget->getPositionY() + (visibleSize().height - DESIGN_HEIGHT) / 2);
}

void cScreen::fitPanel(std::string_view name)
{
    eng::Node* panel = find(name);
    if (m_fullScreenPanels.contains(panel))
        return; // already the window's size
    cUtils::panelResize(panel, visibleSize(), designSize());
}

void cScreen::fitBar(std::string_view name, int vertical)
{
    eng::Node* bar = find(name);
    if (!bar)
        return;
    align(name, 5, vertical);
    // A flat band: its picture widened to the window, its height kept; what it holds keeps its
    // place from the band's left end.
    const eng::Size size = bar->getContentSize();
    // The width scales with the window: at 960 visible, an 800 wide band becomes 960 and a 400
    // wide one 480.
    bar->setContentSize({size.width * visibleSize().width / DESIGN_WIDTH, size.height});
}

void cScreen::touchEvent(eng::ui::Widget* sender, eng::ui::TouchEventType type)
{
    if (type != eng::ui::TouchEventType::Ended || !sender)
        return;
    if (onButton(sender->getName()))
        gamekit::cGameKit::playSoundFeedback();
}

void cScreen::onKeyReleased(eng::KeyCode key)
{
    if (eng::toInt(key) == KEY_BACK)
        onBackKey();
}

void cScreen::update(float dt)
{
    onFrame(dt);
    // The session's step hangs on this call, so a screen puts its own frame work in onFrame; one
    // that overrides update must call this version too.
    cAppSession::current().frame(this);
}

void cScreen::replaceScene(eng::RefPtr<eng::Scene> scene)
{
    eng::Director::getInstance().replaceScene(std::move(scene));
}

bool cScreen::openScreen(std::string_view name)
{
    eng::RefPtr<eng::Scene> scene = cScreenRegistry::create(name);
    // Null stands for an unregistered name. A cScreenOf screen whose init fails still gives a
    // scene, one without a layer, and that scene is opened.
    if (!scene) {
        eng::logInfo("screen: " + std::string(name) + " is not part of this build; staying here");
        return false;
    }
    replaceScene(std::move(scene));
    return true;
}
