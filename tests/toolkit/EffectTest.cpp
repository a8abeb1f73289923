// The firework schedule: when bursts fire, how many stars live, where they go, and the sound.
#include "campaign/cProfiler.h"
#include "toolkit/cEffect.h"

#include "engine/anim/Armature.h"
#include "engine/backend/headless/RecordingAudio.h"
#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the firework effect by calling update() directly and checks bursts, star movement and
// sound against worked numbers. The number given to enter() is how many bursts are to come; a
// burst adds 20 stars, and later updates move them until their life is used up. The effect is one
// process-wide object, so the fixture lets leftover stars run out before and after each test.
// Bursts are recognised by the sounds that the fixture's own audio records.
class Fireworks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = eng::FileUtils::getInstance().getResourcesFolder();
        eng::FileUtils::getInstance().setResourcesFolder(KOVALO_RESOURCES_DIR);
        eng::setAudio(&m_audio);
        cProfiler::getInstance()->resetToDefaults();
        drain();
    }
    void TearDown() override
    {
        // Runs while the recording audio and the resource folder are still in place; both are
        // swapped back only afterwards.
        drain();
        cProfiler::getInstance()->resetToDefaults();
        // m_audio is a fixture member, so the global pointer to it has to go before the fixture
        // does.
        eng::setAudio(nullptr);
        eng::FileUtils::getInstance().setResourcesFolder(m_previous);
    }
    /// Lets a show of an earlier test run out.
    static void drain()
    {
        cEffect* e = cEffect::getInstance();
        // With no bursts to come only flying stars remain. They are gone 19 updates after their
        // burst, so the 40 below are ample.
        e->enter(0);
        for (int i = 0; i < 40; ++i)
            e->update();
    }
    int fireworkSounds() const
    {
        const auto played = m_audio.effectsPlayed();
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(cEffect::SOUND)));
    }

    eng::RecordingAudio m_audio;
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(Fireworks, SeventeenBurstsSixteenUpdatesApart)
{
    cEffect* e = cEffect::getInstance();
    ASSERT_TRUE(e->getParticles().empty());
    e->enter(17);
    std::vector<int> burstUpdates;
    std::size_t most = 0;
    int sounds = 0;
    // The last burst fires on update 1 + 16 * 16 = 257 and its stars are gone by 276; the loop
    // runs on to 312.
    for (int update = 1; update <= 16 * 17 + 40; ++update) {
        e->update();
        // A rise in the sound count marks this update as a burst.
        if (fireworkSounds() > sounds) {
            sounds = fireworkSounds();
            burstUpdates.push_back(update);
        }
        // Stars from update 1 are still listed after updates 17, 18 and 19, when the second burst
        // has joined them: 20 + 20 = 40.
        most = std::max(most, e->getParticles().size());
        // The list and the child nodes have to stay in step on every update, both when stars are
        // added and when they expire.
        ASSERT_EQ(e->getChildrenCount(), e->getParticles().size());
    }
    std::vector<int> expected;
    for (int k = 0; k < 17; ++k)
        expected.push_back(1 + 16 * k);
    EXPECT_EQ(burstUpdates, expected); // 1, 17, 33, ..., 257
    EXPECT_EQ(most, 40u); // two bursts overlap for three updates
    EXPECT_TRUE(e->getParticles().empty()); // the last stars expired 19 updates after the last burst
    EXPECT_EQ(e->getBurstsLeft(), 0);
}

TEST_F(Fireworks, StarsGoAlongTheirDiagonalForNineteenUpdates)
{
    cEffect* e = cEffect::getInstance();
    e->enter(1);
    e->update();
    ASSERT_EQ(e->getParticles().size(), 20u);
    std::vector<std::pair<int, int>> start;
    for (std::size_t i = 0; i < 20; ++i) {
        const cParticale& s = *e->getParticles()[i];
        // Directions repeat every four stars: type 0 goes +x +y, type 1 -x -y, type 2 -x +y and
        // type 3 +x -y.
        const int type = static_cast<int>(i % 4);
        const int signX = (type == 0 || type == 3) ? 1 : -1;
        const int signY = (type == 0 || type == 2) ? 1 : -1;
        // Multiplying by the expected sign turns the speed into a positive size, so one range of 1
        // to 7 serves all directions; a zero or a wrong sign fails.
        EXPECT_GE(s.m_iDX * signX, 1) << "star " << i;
        EXPECT_LE(s.m_iDX * signX, 7) << "star " << i;
        EXPECT_GE(s.m_iDY * signY, 1) << "star " << i;
        EXPECT_LE(s.m_iDY * signY, 7) << "star " << i;
        EXPECT_EQ(s.m_iLife, 18); // moved once on the update that made it
        // Takes the one move already made back off to recover the starting point.
        start.emplace_back(s.m_iX - s.m_iDX, s.m_iY - s.m_iDY);
    }
    // All stars of a burst start at one point inside the burst area.
    for (const auto& p : start) {
        EXPECT_EQ(p, start[0]);
        EXPECT_GE(p.first, 0);
        EXPECT_LE(p.first, cEffect::MAX_X);
        EXPECT_GE(p.second, 0);
        EXPECT_LE(p.second, cEffect::MAX_Y);
    }
    // With the move made on creation these 18 updates give 19 moves. Life is then 0, yet the stars
    // stay listed until the next update.
    for (int i = 0; i < 18; ++i)
        e->update();
    ASSERT_EQ(e->getParticles().size(), 20u);
    const cParticale& first = *e->getParticles()[0];
    EXPECT_EQ(first.m_iX, start[0].first + 19 * first.m_iDX);
    EXPECT_EQ(first.m_iLife, 0);
    e->update(); // the 20th update reports it over
    EXPECT_TRUE(e->getParticles().empty());
}

// Moving and expiring are separate calls: 19 steps of -1 take x from 100 to 81 and y from 200 to
// 181, and the next call returns false without moving the star.
TEST_F(Fireworks, AStarOfTypeOneAtTheSlowestSpeed)
{
    auto star = cParticale::create(100, 200, -1, -1);
    for (int i = 0; i < cParticale::LIFE; ++i)
        EXPECT_TRUE(star->advance());
    EXPECT_EQ(star->m_iX, 81);
    EXPECT_EQ(star->m_iY, 181);
    EXPECT_FALSE(star->advance());
    EXPECT_EQ(star->m_iX, 81);
}

TEST_F(Fireworks, SilentWithSoundOffButStillShown)
{
    cProfiler::getInstance()->m_bSound = false;
    cEffect* e = cEffect::getInstance();
    e->enter(10);
    std::size_t most = 0;
    // 160 updates cover the whole show, as the tenth burst fires on update 1 + 9 * 16 = 145.
    for (int i = 0; i < 16 * 10; ++i) {
        e->update();
        most = std::max(most, e->getParticles().size());
    }
    EXPECT_EQ(fireworkSounds(), 0);
    EXPECT_EQ(most, 40u);
    EXPECT_EQ(e->getBurstsLeft(), 0);
}

TEST_F(Fireworks, EnterZeroLetsFlyingStarsFinishAndEnterRestarts)
{
    cEffect* e = cEffect::getInstance();
    e->enter(17);
    for (int i = 0; i < 5; ++i)
        e->update();
    // Drops the 16 bursts still waiting without touching the 20 stars in flight.
    e->enter(0);
    e->update();
    EXPECT_EQ(e->getParticles().size(), 20u); // no new burst, the old stars fly on
    EXPECT_EQ(fireworkSounds(), 1);

    // A new show (another result screen) fires on its first update.
    e->enter(3);
    e->update();
    EXPECT_EQ(fireworkSounds(), 2);
    // One of the three new bursts has just fired. The interval left over from the first show did
    // not delay it.
    EXPECT_EQ(e->getBurstsLeft(), 2);
}

TEST_F(Fireworks, EachStarCarriesTheZoomInAnimationAtItsPosition)
{
    auto& animations = eng::anim::ArmatureDataManager::getInstance();
    // Animation data is shared by the process, so only a definition added by this test is removed
    // at the end.
    const bool hadFile = animations.hasFile(cParticale::ANIMATION_FILE);
    if (!hadFile) {
        // "grow" is listed before "zoom-in", so a star that merely played the first movement would
        // fail the check below.
        ASSERT_TRUE(animations.addFileFromString(R"({"version": 1, "frameRate": 30, "armatures": [
            {"name": "starEffect", "bones": [{"name": "star", "displays": []}],
             "movements": [{"name": "grow", "duration": 5, "loop": true, "tracks": []},
                           {"name": "zoom-in", "duration": 19, "loop": true, "tracks": []}]}]})",
            cParticale::ANIMATION_FILE));
    }
    auto star = cParticale::create(300, 200, 3, -2);
    ASSERT_TRUE(star->m_pStar);
    EXPECT_EQ(star->m_pStar->getParent(), star.get());
    EXPECT_EQ(star->m_pStar->getLocalZOrder(), 1);
    EXPECT_EQ(star->m_pStar->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(star->m_pStar->getPosition(), eng::Vec2(300, 200));
    EXPECT_EQ(star->m_pStar->getAnimation()->getCurrentMovementID(), "zoom-in");
    EXPECT_TRUE(star->m_pStar->getAnimation()->isPlaying());
    star->advance();
    // One step of (3, -2) from (300, 200): the animation has to follow the star's own coordinates.
    EXPECT_EQ(star->m_pStar->getPosition(), eng::Vec2(303, 198));
    if (!hadFile)
        animations.removeFile(cParticale::ANIMATION_FILE);
}

TEST_F(Fireworks, TheNextScreenTakesTheEffectOverWhileTheLastOneStillHoldsIt)
{
    // The next result screen is built while the one before is still on show.
    cEffect* e = cEffect::getInstance();
    auto previous = eng::makeRef<eng::Node>();
    auto next = eng::makeRef<eng::Node>();
    e->attachTo(previous.get());
    ASSERT_EQ(e->getParent(), previous.get());
    // The caller does not detach the effect first; attachTo has to take it out of the old node,
    // since a node has one parent.
    e->attachTo(next.get());
    EXPECT_EQ(e->getParent(), next.get());
    EXPECT_EQ(previous->getChildrenCount(), 0u);
    EXPECT_EQ(next->getChildrenCount(), 1u);
    e->attachTo(next.get()); // again on the same screen: stays, once
    EXPECT_EQ(next->getChildrenCount(), 1u);

    previous = nullptr;
    next = nullptr; // the screen goes; the effect waits for the next one
    EXPECT_EQ(e->getParent(), nullptr);
    // Losing its parent must not end the effect: it still accepts a show and fires without being
    // on a screen.
    e->enter(1);
    e->update();
    EXPECT_EQ(e->getParticles().size(), 20u);
    e->attachTo(nullptr);
}
