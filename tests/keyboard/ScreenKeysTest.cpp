// The game's screens worked with keys only, as a player without a mouse does.
#include "common/ScreenFixture.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"

#include "engine/core/Director.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ScreenKeysTest : public screentest::ScreenTest {
protected:
    void beforeLaunch(eng::SettingsStore& settings) override
    {
        if (!settings.contains(cSavedProgress::KEY_FIRST_PLAY))
            settings.setBool(cSavedProgress::KEY_FIRST_PLAY, false); // played before: no help pages first
    }

    /// The buttons Tab visits from the first one, once round.
    std::vector<std::string> tabOrder()
    {
        std::vector<std::string> order;
        if (!eng::Director::getInstance().isKeyboardNavigation())
            key(eng::KeyCode::Tab);
        const std::string first = focused();
        do {
            order.push_back(focused());
            key(eng::KeyCode::Tab);
        } while (focused() != first && order.size() < 64);
        return order;
    }
};

TEST_F(ScreenKeysTest, TheMainMenuIsWorkedWithKeysAndItsQuestionTakesTheFocus)
{
    ASSERT_EQ(layout(), "uiMainMenu.json");
    const std::vector<std::string> order = tabOrder();
    for (const char* button : {"btnPlay", "btnBattle", "btnOption", "btnLeaderBoard", "btnHelp", "btnTheme"})
        EXPECT_NE(std::find(order.begin(), order.end(), button), order.end()) << button;
    EXPECT_EQ(std::find(order.begin(), order.end(), "btnContinue"), order.end()); // hidden question
    shot("keys_main_menu");
    ASSERT_TRUE(tabTo("btnTheme"));
    shot("keys_main_menu_icon");

    // A campaign under way: Play asks whether to go on, and the question has the keys.
    cCampaignRun::getInstance()->m_bContinue = true;
    cSavedProgress::getInstance()->save();
    ASSERT_TRUE(press("btnPlay"));
    ASSERT_TRUE(shown("pnContinue"));
    const std::vector<std::string> question = tabOrder();
    EXPECT_EQ(question.size(), 2u);
    EXPECT_NE(std::find(question.begin(), question.end(), "btnContinue"), question.end());
    EXPECT_NE(std::find(question.begin(), question.end(), "btnNewGame"), question.end());
    shot("keys_main_menu_question");

    // Escape closes it and the focus goes back to Play.
    back();
    EXPECT_FALSE(shown("pnContinue"));
    EXPECT_EQ(focused(), "btnPlay");
}

TEST_F(ScreenKeysTest, TheFirstEnterPressesTheDefaultButton)
{
    // The main menu's default is Play; a campaign under way asks first, and Enter goes on.
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_FALSE(eng::Director::getInstance().isKeyboardNavigation());
    key(eng::KeyCode::Enter);
    ASSERT_EQ(layout(), "uiClassicMode.json");
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_EQ(layout(), "uiInGameMenu.json");
    key(eng::KeyCode::Enter); // Resume
    EXPECT_EQ(layout(), "uiClassicMode.json");

    cCampaignRun::getInstance()->m_bContinue = true;
    cSavedProgress::getInstance()->save();
    ASSERT_TRUE(cScreen::openScreen(screens::MAIN_MENU));
    step();
    ASSERT_TRUE(tap("btnPlay")); // a touch: keyboard navigation off again
    ASSERT_TRUE(shown("pnContinue"));
    key(eng::KeyCode::Enter);
    EXPECT_EQ(layout(), "uiClassicMode.json") << "Continue is the question's default";

    // A screen without a default button: the first Enter only shows the mark.
    ASSERT_TRUE(cScreen::openScreen(screens::OPTION));
    step();
    ASSERT_TRUE(tap("btnMusic"));
    ASSERT_TRUE(tap("btnMusic"));
    key(eng::KeyCode::Enter);
    EXPECT_TRUE(eng::Director::getInstance().isKeyboardNavigation());
    EXPECT_EQ(layout(), "uiOption.json");
}

TEST_F(ScreenKeysTest, EveryScreenCanBeWorkedWithKeys)
{
    for (const std::string& name : cScreenRegistry::names()) {
        SCOPED_TRACE(name);
        restart();
        ASSERT_TRUE(cScreen::openScreen(name));
        step(2);
        if (layout() == "uiLogo.json")
            continue; // no buttons: it moves on by itself
        // Tab goes round every reachable button once, each on its own.
        const std::vector<std::string> order = tabOrder();
        ASSERT_FALSE(order.empty());
        std::vector<std::string> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
        const eng::ui::KeyFocus* focus = screen()->keyFocus();
        EXPECT_EQ(order.size(), focus->reachable().size() + (focus->getArea() ? 1 : 0)); // a board counts once
    }
}

} // namespace
