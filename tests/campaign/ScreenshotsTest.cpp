// Pictures of every campaign screen and dialog in both languages, for looking at (nothing
// overlapping, nothing cut off, every text in its place). They go to $KOVALO_SCREENSHOT_DIR
// (docs/screenshots when making the project's pictures), else to the build folder.
#include "CampaignFixture.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"

namespace {

using campaigntest::CampaignTest;

class Screenshots : public CampaignTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        CampaignTest::SetUp();
        // The screens read the language when they are built: the menu again, in the test's.
        useLanguage(GetParam());
        h().runScene(cScreenRegistry::create(screens::MAIN_MENU));
    }
};

TEST_P(Screenshots, MainMenu)
{
    shot("main_menu");
    board().m_bContinue = true;
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_TRUE(shown("pnContinue"));
    shot("main_menu_continue");
    back();

    profile().m_strUpdateLink = "market://details?id=kovalo";
    profile().m_bUpdatePending = true;
    step();
    shot("main_menu_update");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "en" : "vi"; });

} // namespace
