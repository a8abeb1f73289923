// The screens around a level as a player meets them: a won level and the next one, the rating
// request, the last level, a lost level with the continue offers, and giving up.
#include "CampaignFixture.h"
#include "campaign/cCampaignEconomy.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "campaign/Scene_SaveMe.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

using campaigntest::CampaignTest;

/// The texts of every label and button title on show under `node`.
void collectShownTexts(eng::Node* node, std::vector<std::string>& out)
{
    // A hidden node ends the walk for its whole subtree, so a label that is itself visible but
    // sits in a closed panel is not collected. A null node is accepted and adds nothing.
    if (!node || !node->isVisible())
        return;
    // The three types are tried in turn, and a node adds at most one text. A button with an empty
    // title adds nothing, but its children are still visited below, so a label placed on it is
    // found.
    if (auto* bm = dynamic_cast<eng::ui::TextBMFont*>(node))
        out.push_back(bm->getString());
    else if (auto* text = dynamic_cast<eng::ui::Text*>(node))
        out.push_back(text->getString());
    else if (auto* button = dynamic_cast<eng::ui::Button*>(node); button && !button->getTitleText().empty())
        out.push_back(button->getTitleText());
    for (const auto& child : node->getChildren())
        collectShownTexts(child.get(), out);
}

class LevelScreensTest : public CampaignTest {
protected:
    /// A campaign that ended goes to the campaign leaderboard, or to the main menu in a build
    /// without it.
    void expectEndOfCampaign()
    {
        // Checked in both builds, since the board's mode is set even where there is no leaderboard
        // screen to open.
        EXPECT_EQ(profile().m_iLeaderboardMode, 1);
        // With the leaderboard in the build the check is only that the won or lost level's screen
        // is no longer "uiLevelComplete.json"; without it the exact layout is known.
        if (cScreenRegistry::has(screens::LEADER_BOARD))
            EXPECT_NE(layout(), "uiLevelComplete.json");
        else
            EXPECT_EQ(layout(), "uiMainMenu.json");
    }
};

TEST_F(LevelScreensTest, AWholeLevelWonByHintPairsLeadsToTheNextWithTheTimeBonus)
{
    // A new level has 72 tiles, so 36 pairs clear it, and at 10 points a pair the score is 360
    // before the bonus.
    play();
    const int pairs = playPairs();
    EXPECT_EQ(pairs, 36);
    ASSERT_EQ(layout(), "uiLevelComplete.json");
    // The bonus is one point for each second left on the clock. With 115 seconds left, for
    // example, the labels read 115 for the bonus and 360 + 115 = 475 for the total.
    const int bonus = run().m_iTime;
    EXPECT_GT(bonus, 100);
    EXPECT_EQ(label("bmlWinLevelValue"), "1/40");
    EXPECT_EQ(label("bmlScoreValue"), "360");
    EXPECT_EQ(label("bmlBonusValue"), std::to_string(bonus));
    EXPECT_EQ(label("bmlTotalScoreValue"), std::to_string(360 + bonus));
    // The score label itself stays at 360 on this screen. The sum with the bonus appears in it
    // only on the next level, after "btnYes".
    EXPECT_EQ(label("bmlScore"), "360");
    EXPECT_EQ(audio().currentMusic(), "sounds/musWin.wav");
    EXPECT_FALSE(audio().isMusicLooping());
    // The fallback of -1 is no valid result here, so a status that was never written fails the
    // check instead of passing for a won level.
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LEVEL_STATUS, -1), 1) << "saved as won";
    EXPECT_EQ(profile().m_iBestScore, 360 + bonus);

    // Fireworks: the first burst at once, with its sound; an advertisement after 300 ms.
    EXPECT_EQ(countEffect("sounds/sfxFirework.wav"), 1);
    EXPECT_EQ(shell().count("showFullScreenAd"), 0);
    // 400 ms is past the 300 ms delay, and the further second shows that the advertisement comes
    // once per won level, while the fireworks go on repeating.
    advance(400);
    EXPECT_EQ(shell().count("showFullScreenAd"), 1);
    advance(1000);
    EXPECT_EQ(shell().count("showFullScreenAd"), 1);
    EXPECT_GT(countEffect("sounds/sfxFirework.wav"), 1);

    ASSERT_TRUE(tap("btnYes"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(label("bmlLevel"), "2");
    EXPECT_EQ(label("bmlScore"), std::to_string(360 + bonus));
    // At least 119 and not exactly 120, because the new level's clock may already have counted its
    // first second by the time the label is read.
    EXPECT_GE(timeLeft(), 119);
    EXPECT_EQ(audio().currentMusic(), gamekit::cGameKit::getTitleMusic(profile().m_iMusicTrack));
    EXPECT_EQ(profile().m_iRatingCount, 1);
}

TEST_F(LevelScreensTest, EvenLevelsWonGiveALifeUpToTen)
{
    struct Case {
        int level, lives, livesAfter;
    };
    // Leaving level 2 with 5 lives gives 6, and leaving level 3 gives nothing. On level 4 nine
    // lives just reach the limit of ten, and ten lives on level 2 stay ten.
    const Case cases[] = {{2, 5, 6}, {3, 5, 5}, {4, 9, 10}, {2, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " with " + std::to_string(c.lives));
        Progress p;
        p.level = c.level;
        p.life = c.lives;
        relaunchWith(p, [](eng::SettingsStore& s) { s.setBool(cSavedProgress::KEY_RATING, true); }); // never asked
        play();
        // The board of a default Progress holds a single pair, so one pair wins the level. The
        // tests that only need a won level rely on this.
        ASSERT_EQ(playPairs(), 1);
        ASSERT_EQ(layout(), "uiLevelComplete.json");
        // The win screen still shows the old number of lives; the extra life is seen only after
        // "btnYes" has opened the next level.
        EXPECT_EQ(label("bmlLife"), std::to_string(c.lives));
        ASSERT_TRUE(tap("btnYes"));
        ASSERT_EQ(layout(), "uiClassicMode.json");
        EXPECT_EQ(label("bmlLevel"), std::to_string(c.level + 1));
        EXPECT_EQ(label("bmlLife"), std::to_string(c.livesAfter));
    }
}

TEST_F(LevelScreensTest, TheRatingRequestComesOnEveryThirdLevelUntilThePlayerRates)
{
    // Completed levels before this one, whether rated, and whether the request shows.
    struct Case {
        int count;
        bool rated;
        bool asked;
    };
    // The request comes when the count is a multiple of three, with two exceptions: 0 is a
    // multiple but no level has been completed yet, and at 9 the player has already rated.
    const Case cases[] = {
        {0, false, false}, {3, false, true}, {4, false, false}, {5, false, false}, {6, false, true}, {9, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        relaunchWith(Progress{}, [c](eng::SettingsStore& s) {
            s.setInt(cSavedProgress::KEY_RATING_COUNT, c.count);
            s.setBool(cSavedProgress::KEY_RATING, c.rated);
        });
        play();
        ASSERT_EQ(playPairs(), 1);
        ASSERT_EQ(layout(), "uiLevelComplete.json");
        // The request waits for "btnYes", so the result can be read first.
        EXPECT_FALSE(shown("pnRating"));
        ASSERT_TRUE(tap("btnYes"));
        // The count goes up whether or not the request shows. From 3 it becomes 4, so the next
        // level does not ask again, and the saved value must agree with the one in memory.
        EXPECT_EQ(profile().m_iRatingCount, c.count + 1);
        EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_RATING_COUNT, -1), c.count + 1);
        if (!c.asked) {
            EXPECT_EQ(layout(), "uiClassicMode.json");
            continue;
        }
        ASSERT_TRUE(shown("pnRating"));
        EXPECT_FALSE(shown("pnBoard"));
        EXPECT_EQ(layout(), "uiLevelComplete.json");
        // Taken before the answer, so that the reward is measured as a difference and does not
        // depend on the coins the default Progress starts with.
        const int coins = cCampaignEconomy::getInstance()->m_iCoin;
        // The two rows that ask are used for the two answers: count 3 declines and gets no coins,
        // count 6 accepts and gets 50. Either answer must then open the next level.
        if (c.count == 3) {
            ASSERT_TRUE(tap("btnRatingNo"));
            EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, coins);
            EXPECT_EQ(shell().count("ratingUs"), 0);
        } else {
            ASSERT_TRUE(tap("btnRatingYes"));
            EXPECT_EQ(shell().count("ratingUs"), 1);
            EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, coins + 50);
            EXPECT_TRUE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_RATING, false));
        }
        EXPECT_EQ(layout(), "uiClassicMode.json");
    }
}

TEST_F(LevelScreensTest, TheLastLevelEndsTheCampaignAndTheNextStartIsLevelOneWithScoreAndLives)
{
    Progress p;
    p.level = 40;
    p.score = 5000;
    p.life = 4;
    p.time = 200;
    relaunchWith(p);
    play();
    ASSERT_EQ(playPairs(), 1);
    ASSERT_EQ(layout(), "uiLevelComplete.json");
    EXPECT_EQ(label("bmlWinLevelValue"), "40/40");
    // Read while the win screen is up, because the score expected after the restart is built from
    // it: 5000 saved, 10 for the one pair, and the seconds left.
    const int bonus = run().m_iTime;
    back(); // the back key moves on like "btnYes"
    expectEndOfCampaign();
    EXPECT_NE(layout(), "uiClassicMode.json") << "no level 41";

    // Unlike giving up, winning the last level leaves something to continue: the menu asks its
    // question, and "btnContinue" deals level 1 with the score and lives carried over.
    restart();
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_TRUE(shown("pnContinue"));
    ASSERT_TRUE(tap("btnContinue"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(label("bmlLevel"), "1");
    EXPECT_EQ(label("bmlScore"), std::to_string(5010 + bonus));
    EXPECT_EQ(label("bmlLife"), "5") << "40 is even";
    EXPECT_GE(timeLeft(), 119);
}

TEST_F(LevelScreensTest, LostOnTimeTheContinueScreenSellsTimeOrOffersCoins)
{
    // Short of coins: a desktop has no advertisements, so the daily gift says what it is; a
    // shell that can show advertisements offers coins for one.
    enum class Short { No, Gift, GiftTaken, Advertisement };
    // Twenty coins are the exact price of more time, and 19 is one short, which is what brings up
    // the offer in its three forms.
    struct Case {
        int coins;
        Short offer;
    };
    for (const Case c :
        {Case{20, Short::No}, Case{19, Short::Gift}, Case{19, Short::GiftTaken}, Case{19, Short::Advertisement}}) {
        SCOPED_TRACE(static_cast<int>(c.offer));
        Progress p;
        p.coin = c.coins;
        p.time = 2;
        // Two pairs that are never played, so the four tiles counted at the end show that the
        // purchase neither deals a new board nor removes tiles.
        p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {2, 5, 1}, {2, 6, 1}});
        relaunchWith(p);
        // Set after the relaunch and before the level starts, and the recorded calls are cleared
        // with it, so that the advertisement counted below belongs to this case alone.
        shell().ads = c.offer == Short::Advertisement;
        shell().clear();
        // GiftTaken follows Gift: the same day, with the gift's day saved.
        play();
        // Two seconds are left on the clock; the extra 100 ms make sure that it has run out.
        advance(2100);
        ASSERT_EQ(layout(), "uiSaveMe.json");
        EXPECT_TRUE(shown("pnAddTime"));
        EXPECT_FALSE(shown("pnAddLife"));
        EXPECT_FALSE(shown("pnRating"));
        EXPECT_FALSE(shown("pnAds"));
        EXPECT_EQ(label("bmlCoin"), std::to_string(c.coins));
        EXPECT_EQ(audio().currentMusic(), "sounds/musLose.wav");
        EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LEVEL_STATUS, -1), 2) << "saved as lost";

        const int clicksBefore = clicks();
        ASSERT_TRUE(tap("btnYes"));
        EXPECT_EQ(clicks(), clicksBefore) << "no click: the coins speak";
        if (c.offer != Short::No) {
            ASSERT_TRUE(shown("pnAds"));
            EXPECT_FALSE(shown("pnBoard"));
            // Each of the three texts is compared with its own case, so a panel showing the right
            // text together with a wrong one fails as well.
            EXPECT_EQ(shown("TXT_ADS_OFFER"), c.offer == Short::Advertisement);
            EXPECT_EQ(shown("TXT_GIFT_OFFER"), c.offer == Short::Gift);
            EXPECT_EQ(shown("TXT_GIFT_USED"), c.offer == Short::GiftTaken);
            if (c.offer == Short::GiftTaken) {
                // Nothing to take: one button closes the word, and the coins stay short.
                EXPECT_FALSE(shown("btnAdsYes"));
                EXPECT_EQ(label("TXT_NO"), "OK");
                ASSERT_TRUE(tap("btnAdsNo"));
                EXPECT_TRUE(shown("pnBoard"));
                EXPECT_EQ(label("bmlCoin"), "19");
                continue;
            }
            ASSERT_TRUE(tap("btnAdsYes"));
            EXPECT_EQ(shell().count("showFullScreenAd"), c.offer == Short::Advertisement ? 1 : 0);
            // Taking the offer adds 20 coins, 19 + 20 = 39, and only returns to the board. Nothing
            // is bought until "btnYes" is pressed a second time.
            EXPECT_EQ(label("bmlCoin"), "39");
            EXPECT_FALSE(shown("pnAds"));
            EXPECT_TRUE(shown("pnBoard"));
            if (c.offer == Short::Gift) {
                EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_GIFT_DAY, -1),
                    eng::clock().wallSeconds() / 86'400)
                    << "the gift's day is saved at once";
            }
            ASSERT_TRUE(tap("btnYes")); // now there is enough
        }
        ASSERT_EQ(layout(), "uiClassicMode.json");
        EXPECT_GE(timeLeft(), 119);
        // The price is 20 in every case: 20 - 20 leaves 0, and 39 - 20 leaves 19.
        EXPECT_EQ(label("bmlCoin"), c.offer == Short::No ? "0" : "19");
        EXPECT_EQ(board().countTiles(), 4) << "the same board goes on";
        // Coins bought; taken coins (an advertisement's, a gift's) sound as they arrive too.
        EXPECT_EQ(countEffect("sounds/sfxCoin.wav"), c.offer == Short::No ? 1 : 3);
    }

    // The next day brings a new gift.
    profile().m_iGiftDay = eng::clock().wallSeconds() / 86'400 - 1;
    // Availability goes by the whole day number, wall seconds divided by 86,400. A saved day one
    // below today's is enough, even if fewer than 24 hours have passed.
    EXPECT_TRUE(Scene_SaveMe::isGiftAvailable());
}

TEST_F(LevelScreensTest, NoWordOfAdvertisementsOnTheDesktop)
{
    // The one text that mentions them, in either language, is the offer for a shell that can
    // show advertisements.
    auto mentions = [](const std::string& text) {
        // Lower case is made byte by byte, and the cast to unsigned char is needed because
        // std::tolower is undefined for other negative values. The second phrase is given as UTF-8
        // bytes, and its accented letters must match as they are.
        std::string lower = text;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return lower.find("advert") != std::string::npos
            || lower.find("qu\xe1\xba\xa3ng c\xc3\xa1o") != std::string::npos;
    };
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        Progress p;
        p.coin = 0;
        p.time = 2;
        p.map = boardMap({{1, 1, 0}, {1, 2, 0}});
        relaunchWith(p);
        // Set again after the relaunch, so that the level and the continue screen are in the
        // wanted language whatever the start-up loaded.
        useLanguage(language);
        play();
        advance(2100);
        ASSERT_EQ(layout(), "uiSaveMe.json");
        ASSERT_TRUE(tap("btnYes"));
        ASSERT_TRUE(shown("pnAds"));
        EXPECT_TRUE(mentions(cUtils::getText("TXT_ADS_OFFER"))) << "the check itself finds the offer";
        std::vector<std::string> seen;
        // Starts at the scene's root, so texts outside the offer panel are checked too. The
        // advertisement offer may exist in the tree as long as it is hidden.
        collectShownTexts(h().scene(), seen);
        for (const std::string& text : seen)
            EXPECT_FALSE(mentions(text)) << text;
        // Without this the loop above would pass on an empty list and prove nothing.
        EXPECT_FALSE(seen.empty());
    }
}

TEST_F(LevelScreensTest, LostOnLivesTheContinueScreenSellsThreeLives)
{
    // The last pair but one leaves a dead board; its reshuffle takes the last life.
    for (const int coins : {29, 30}) {
        SCOPED_TRACE(coins);
        Progress p;
        p.coin = coins;
        p.life = 0;
        // Once the pair in row 1 is gone, kinds 0 and 1 are left crossed in a two by two block.
        // Neither kind can be joined, which forces the reshuffle.
        p.map = boardMap({{1, 1, 2}, {1, 2, 2}, {3, 5, 0}, {3, 6, 1}, {4, 5, 1}, {4, 6, 0}});
        relaunchWith(p);
        play();
        tapCell(1, 1);
        tapCell(1, 2);
        ASSERT_EQ(layout(), "uiSaveMe.json");
        EXPECT_TRUE(shown("pnAddLife"));
        EXPECT_FALSE(shown("pnAddTime"));
        EXPECT_EQ(label("bmlLife"), "0") << "never a negative number";
        ASSERT_TRUE(tap("btnYes"));
        if (coins == 29) {
            EXPECT_EQ(layout(), "uiSaveMe.json") << "one coin short: nothing happens";
            EXPECT_EQ(label("bmlCoin"), "29");
            continue;
        }
        ASSERT_EQ(layout(), "uiClassicMode.json");
        // Three lives are sold, but the reshuffle had taken one that was not there: 0 - 1 + 3 = 2.
        // The label showed 0 in between only because it hides the negative number.
        EXPECT_EQ(label("bmlLife"), "2");
        EXPECT_EQ(label("bmlCoin"), "0");
        EXPECT_EQ(playPairs(), 2);
        EXPECT_EQ(layout(), "uiLevelComplete.json");
    }
}

TEST_F(LevelScreensTest, LostOnTimeWithoutLivesOnePressBuysBoth)
{
    Progress p;
    // Exactly the price of both: 20 for the time and 30 for the lives. Here the clock ended the
    // level and no life was taken below zero, so 0 + 3 gives the full 3.
    p.coin = 50;
    p.time = 1;
    p.life = 0;
    relaunchWith(p);
    continueCampaign();
    advance(1100);
    ASSERT_EQ(layout(), "uiSaveMe.json");
    ASSERT_TRUE(shown("pnAddTime"));
    ASSERT_TRUE(tap("btnYes"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(label("bmlLife"), "3");
    EXPECT_EQ(label("bmlCoin"), "0");
    EXPECT_GE(timeLeft(), 119);
}

TEST_F(LevelScreensTest, GivingUpEndsTheCampaign)
{
    struct Case {
        bool rated;
        const char* how; ///< "btnNo", "back"
    };
    // Both ways out are tried with and without a rating, because an unrated player meets the
    // request first and a rated one leaves at once.
    const Case cases[] = {{false, "btnNo"}, {true, "btnNo"}, {false, "back"}, {true, "back"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.rated ? " rated" : " not rated"));
        Progress p;
        p.time = 1;
        // A score other than 0, so that the 0 expected in the new campaign cannot be this one left
        // over.
        p.score = 70;
        relaunchWith(p, [c](eng::SettingsStore& s) { s.setBool(cSavedProgress::KEY_RATING, c.rated); });
        continueCampaign();
        advance(1100);
        ASSERT_EQ(layout(), "uiSaveMe.json");
        if (std::string(c.how) == "btnNo")
            ASSERT_TRUE(tap("btnNo"));
        else
            back();
        if (!c.rated) {
            // Not rated yet: first the rating request; saying no gives up.
            ASSERT_TRUE(shown("pnRating"));
            EXPECT_FALSE(shown("pnBoard"));
            ASSERT_TRUE(tap("btnRatingNo"));
        }
        expectEndOfCampaign();
        // The fallback is true, so the check passes only if false was really written. That value
        // is what makes the next "btnPlay" deal at once, without the continue question.
        EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_CONTINUE, true));

        // The next start is a new campaign at level 1.
        restart();
        ASSERT_TRUE(tap("btnPlay"));
        ASSERT_EQ(layout(), "uiClassicMode.json");
        EXPECT_EQ(label("bmlLevel"), "1");
        EXPECT_EQ(label("bmlScore"), "0");
        EXPECT_EQ(label("bmlLife"), "10");
        EXPECT_EQ(board().countTiles(), 72);
    }
}

TEST_F(LevelScreensTest, RatingOnTheContinueScreenPaysAndKeepsTheOffer)
{
    Progress p;
    p.time = 1;
    // Five coins cannot buy time, but the reward of 50 makes 55, enough for the 20 that "btnYes"
    // then spends.
    p.coin = 5;
    relaunchWith(p);
    continueCampaign();
    advance(1100);
    ASSERT_TRUE(tap("btnNo"));
    ASSERT_TRUE(shown("pnRating"));
    ASSERT_TRUE(tap("btnRatingYes"));
    EXPECT_EQ(shell().count("ratingUs"), 1);
    EXPECT_EQ(label("bmlCoin"), "55");
    EXPECT_TRUE(profile().m_bRated);
    // Rating closes the request and returns to the offer, while "btnRatingNo" at this point gives
    // up the campaign.
    EXPECT_FALSE(shown("pnRating"));
    EXPECT_TRUE(shown("pnAddTime"));
    ASSERT_TRUE(tap("btnYes"));
    EXPECT_EQ(layout(), "uiClassicMode.json");
}

} // namespace
