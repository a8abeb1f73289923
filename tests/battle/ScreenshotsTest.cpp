// Pictures of every battle screen and dialog in both languages, for looking at (nothing
// overlapping, nothing cut off, every text in its place). They go to $KOVALO_SCREENSHOT_DIR
// (docs/screenshots when making the project's pictures), else to the build folder.
#include "BattleFixture.h"

namespace {

using battletest::BattleScreens;

class Screenshots : public BattleScreens, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        BattleScreens::SetUp();
        useLanguage(GetParam());
        h().runScene(cScreenRegistry::create(screens::MAIN_MENU));
    }
};

TEST_P(Screenshots, Search)
{
    search("Nguyễn Ân");
    advance(500);
    shot("search");
    // A later visit with the name stored goes straight to the search; the name panel is what a
    // first visit sees.
    profile().m_strUserName.clear();
    h().runScene(cScreenRegistry::create(screens::SEARCH));
    ASSERT_TRUE(typeName("Nguyễn Ân"));
    shot("search_name");
    profile().m_strUserName = "Nguyễn Ân";
    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    h().runScene(cScreenRegistry::create(screens::SEARCH));
    shot("search_offline");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "en" : "vi"; });

} // namespace
