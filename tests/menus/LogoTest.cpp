// The start-up screen as a player meets it: how long the logo stays while the country is asked,
// what the answer does to the language, and that the country is asked once per install.
#include "HeldWebService.h"
#include "MenusFixture.h"

#include "online/Scene_Logo.h"

namespace {

using menustest::HeldWebService;

/// The launch stays on the logo; the web service is one the test answers by hand.
class LogoTest : public menustest::MenusTest {
protected:
    LogoTest()
    {
        m_bPassLogo = false;
        shell().network = true;
    }
    void beforeLaunch(eng::SettingsStore& s) override
    {
        s.setString(cWebService::KEY_BASE, web.base());
        if (!savedCountry.empty())
            s.setString(cSavedProgress::KEY_COUNTRY_CODE, savedCountry);
    }

    bool onLogo() const { return layout() == "uiLogo.json"; }
    /// Game time since the launch built the logo.
    int64_t elapsed() { return h().clock().nowMillis() - m_launchedAt; }
    /// Moves the game's clock on to `ms` after the launch.
    void advanceTo(int64_t ms) { advance(ms - elapsed()); }

    void SetUp() override
    {
        menustest::MenusTest::SetUp();
        // launch stepped one frame after building the logo
        m_launchedAt = h().clock().nowMillis() - 17;
    }

    HeldWebService web;
    std::string savedCountry;
    int64_t m_launchedAt = 0;
};

TEST_F(LogoTest, AnswerAfterOneSecondLeavesRightAfterThreeSeconds)
{
    ASSERT_TRUE(onLogo());
    ASSERT_TRUE(web.waitForRequests(1));
    EXPECT_EQ(web.lastRequestLine(), "GET /cloud/player/?method=get-country HTTP/1.1");
    advanceTo(1000);
    web.release({200, HeldWebService::countryAnswer("VN")});
    ASSERT_TRUE(deliverUntil([] { return cProfiler::getInstance()->m_strCountryCode == "vn"; }));
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);

    advanceTo(2980);
    EXPECT_TRUE(onLogo());
    advanceTo(3040);
    EXPECT_FALSE(onLogo());
    // Saved at once: a new launch is in Vietnamese and asks nothing.
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cSavedProgress::KEY_COUNTRY_CODE), "vn");
    restart();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    step(10);
    EXPECT_EQ(web.requests(), 1) << "the country is asked once per install";
}

TEST_F(LogoTest, AnswerAfterFourSecondsLeavesRightAfterIt)
{
    ASSERT_TRUE(web.waitForRequests(1));
    advanceTo(4000);
    EXPECT_TRUE(onLogo()) << "still waiting for the country";
    web.release({200, HeldWebService::countryAnswer("US")});
    ASSERT_TRUE(deliverUntil([] { return cProfiler::getInstance()->m_strCountryCode == "us"; }));
    step(2);
    EXPECT_FALSE(onLogo());
    EXPECT_LT(elapsed(), 4100);
    EXPECT_EQ(cUtils::getCurrentLanguage(), 0);
}

TEST_F(LogoTest, NoAnswerLeavesAfterFiveSecondsAndALateAnswerStillCounts)
{
    ASSERT_TRUE(web.waitForRequests(1));
    advanceTo(4980);
    EXPECT_TRUE(onLogo());
    advanceTo(5040);
    EXPECT_FALSE(onLogo());
    EXPECT_TRUE(cProfiler::getInstance()->m_strCountryCode.empty());

    web.release({200, HeldWebService::countryAnswer("vn")});
    ASSERT_TRUE(deliverUntil([] { return cProfiler::getInstance()->m_strCountryCode == "vn"; }));
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
}

TEST_F(LogoTest, AnswersThatTeachNothingAreAskedAgainAtTheNextStart)
{
    // Failures leave the country unknown (and show it); an answer without a country stores the
    // empty code and English. Either way the next start asks again.
    const HeldWebService::Answer answers[] = {
        {500, R"({"error":"boom"})"},
        {200, "this is not JSON"},
        {200, R"({"data":{"city":"Hanoi"}})"},
        {200, R"({"data":{"country":{"iso_code":42}}})"},
    };
    int asked = 1;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.body);
        ASSERT_TRUE(web.waitForRequests(asked));
        web.release(answer);
        ASSERT_TRUE(stepUntil([&] { return !onLogo(); }, 8000));
        EXPECT_LT(elapsed(), 3100) << "an answer, even a useless one, ends the wait";
        EXPECT_TRUE(cProfiler::getInstance()->m_strCountryCode.empty());
        restart();
        m_launchedAt = h().clock().nowMillis() - 17;
        ++asked;
    }
    ASSERT_TRUE(web.waitForRequests(asked));
}

TEST_F(LogoTest, AFailedLookupIsShownOnTheLogo)
{
    ASSERT_TRUE(web.waitForRequests(1));
    EXPECT_FALSE(shown("bmlStatus"));
    web.release({503, ""});
    ASSERT_TRUE(deliverUntil([&] { return shown("bmlStatus"); }));
    EXPECT_EQ(label("bmlStatus"), "The web service cannot be reached.");
    shot("logo_error");

    // In the language the settings hold.
    cProfiler::getInstance()->m_iLanguageId = 1;
    cSavedProgress::getInstance()->saveConfig();
    restart();
    ASSERT_TRUE(web.waitForRequests(2));
    web.release({503, ""});
    ASSERT_TRUE(deliverUntil([&] { return shown("bmlStatus"); }));
    EXPECT_EQ(label("bmlStatus"), "Không kết nối được dịch vụ web.");
    shot("logo_error");
}

TEST_F(LogoTest, KnownCountryAsksNothingAndLeavesAfterThreeSeconds)
{
    savedCountry = "us";
    restart();
    m_launchedAt = h().clock().nowMillis() - 17;
    const int before = web.requests();
    advanceTo(2980);
    EXPECT_TRUE(onLogo());
    shot("logo");
    useLanguage(1);
    shot("logo"); // nothing on it follows the language
    advanceTo(3040);
    EXPECT_FALSE(onLogo());
    EXPECT_EQ(web.requests(), before);
}

TEST_F(LogoTest, AClickOrAKeySkipsTheLogoOnceTheSettingsAreIn)
{
    savedCountry = "us";
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "a key" : "a click");
        restart();
        m_launchedAt = h().clock().nowMillis() - 17;
        ASSERT_TRUE(onLogo());
        advanceTo(500);
        if (byKey)
            h().key(eng::KeyCode::Space);
        else
            h().touch(400, 240);
        step();
        EXPECT_FALSE(onLogo()) << "gone at half a second instead of three";
        EXPECT_EQ(layout(), "uiMainMenu.json");
    }
}

/// The device has no network at all.
class LogoOfflineTest : public LogoTest {
protected:
    LogoOfflineTest() { shell().network = false; }
};

TEST_F(LogoOfflineTest, NoNetworkAsksNothingAndLeavesAfterThreeSeconds)
{
    advanceTo(2980);
    EXPECT_TRUE(onLogo());
    advanceTo(3040);
    EXPECT_FALSE(onLogo());
    EXPECT_EQ(web.requests(), 0);
    EXPECT_TRUE(cProfiler::getInstance()->m_strCountryCode.empty());
}

TEST_F(LogoOfflineTest, FirstStartLoadsTheSettingsAndGivesThePlayerAnId)
{
    // The device reports no id: the clock's value in decimal becomes the user id, saved.
    const std::string id = cProfiler::getInstance()->m_strUserId;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cSavedProgress::KEY_USER_ID), id);
    EXPECT_EQ(shell().count("flurryCall"), 1);
    ASSERT_FALSE(shell().calls().empty());

    // A saved language is what the logo loads.
    cProfiler::getInstance()->m_iLanguageId = 1;
    cSavedProgress::getInstance()->saveConfig();
    restart();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    EXPECT_EQ(cProfiler::getInstance()->m_strUserId, id) << "the id is kept";
}

/// The real game server's web service, on a free port.
class LogoServerTest : public menustest::MenusTest {
protected:
    LogoServerTest()
    {
        m_bPassLogo = false;
        shell().network = true;
        EXPECT_TRUE(server.start());
    }
    void beforeLaunch(eng::SettingsStore& s) override { s.setString(cWebService::KEY_BASE, server.webBase()); }

    menustest::TestServer server{"VN"};
};

TEST_F(LogoServerTest, TheGameServersWebServiceSetsTheLanguage)
{
    ASSERT_TRUE(deliverUntil([] { return cProfiler::getInstance()->m_strCountryCode == "vn"; }));
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    advance(3100);
    EXPECT_NE(layout(), "uiLogo.json");
}

} // namespace
