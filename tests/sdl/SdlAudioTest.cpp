// SDL2_mixer audio on SDL's dummy driver: overlapping effects and their handles, the music
// channel, missing files, and a device that cannot open.
#include "engine/backend/sdl/SdlAudio.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class SdlAudioTest : public ::testing::Test {
protected:
    // The resources folder and the log-once memory outlive a single test. The folder is saved for
    // TearDown to put back, and the memory is cleared so that the exact counts of 1 below do not
    // depend on which test ran earlier.
    void SetUp() override
    {
        m_previous = eng::FileUtils::getInstance().getResourcesFolder();
        eng::FileUtils::getInstance().setResourcesFolder(KOVALO_RESOURCES_DIR);
        eng::resetLogOnce();
    }
    void TearDown() override { eng::FileUtils::getInstance().setResourcesFolder(m_previous); }

private:
    std::filesystem::path m_previous;
};

TEST_F(SdlAudioTest, EffectsOverlapAndStopByHandle)
{
    eng::SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    const int a = audio.playEffect("sounds/sfxCoin.wav", true);
    const int b = audio.playEffect("sounds/sfxCoin.wav", true);
    const int c = audio.playEffect("sounds/sfxEat.wav", true);
    // Valid handles are positive, which keeps them apart from the -1 returned when nothing plays.
    ASSERT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));

    // A handle names one playback and not a file: a and b play the same sound, yet stopping a
    // leaves b running.
    audio.stopEffect(a);
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_TRUE(audio.isEffectPlaying(b));
    // The freed channel is reused; the stale handle must not stop what plays there now.
    const int d = audio.playEffect("sounds/sfxWrong.wav", true);
    audio.stopEffect(a);
    EXPECT_TRUE(audio.isEffectPlaying(d));

    // More effects than channels: the newest still plays.
    int last = -1;
    // b, c and d have not been stopped, so these kEffectChannels + 3 requests must run out of
    // channels. Only the newest handle is checked; which older effect gives way is left open.
    for (int i = 0; i < eng::SdlAudio::kEffectChannels + 3; ++i)
        last = audio.playEffect("sounds/sfxEat.wav", true);
    EXPECT_TRUE(audio.isEffectPlaying(last));
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(last));
}

TEST_F(SdlAudioTest, OneMusicChannel)
{
    eng::SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic("sounds/musTitle.wav", true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_TRUE(audio.isMusicPlaying()); // paused is still the track in place
    audio.resumeMusic();
    audio.playMusic("sounds/musWin.wav", false); // replaces the title track
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());

    // Volumes are clamped to the range 0 to 1 and read back clamped: 2.0 gives 1.0 and -1.0 gives
    // 0.0.
    audio.setMusicVolume(2.0f);
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), 1.0f);
    audio.setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.0f);
}

TEST_F(SdlAudioTest, MissingOrRefusedFilesPlayNothingAndLogOnce)
{
    eng::LogCapture log;
    eng::SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    // Repeating the failing calls shows that each attempt returns -1 while the message for the
    // missing name appears once, not three times. The second path climbs out through ".." and gets
    // the same -1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(audio.playEffect("sounds/nothing.wav"), -1);
        EXPECT_EQ(audio.playEffect("../Resources/sounds/sfxCoin.wav"), -1);
    }
    EXPECT_EQ(log.count("sounds/nothing.wav"), 1);
    audio.playMusic("sounds/musTitle.wav", true);
    audio.playMusic("sounds/nothing.wav", true); // replaces the track even though it fails
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(SdlAudioTest, NoDeviceLeavesTheGameSilentNotBroken)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // records that the variable was unset, so the end of the test can unset it again instead of
    // leaving an empty value.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // This must come before the audio objects are built, as SDL picks its driver when audio is
    // initialised.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    eng::LogCapture log;
    {
        // Two objects fail to open, yet "silent" is expected once in the log. The inner scope also
        // destroys both while the bad driver is still set and the log is still captured.
        eng::SdlAudio first;
        eng::SdlAudio second;
        EXPECT_FALSE(first.isOpen());
        first.playMusic("sounds/musTitle.wav", true);
        EXPECT_FALSE(first.isMusicPlaying());
        EXPECT_EQ(first.playEffect("sounds/sfxCoin.wav"), -1);
        // Handle 1 was never given out here. These calls have no result to check; they only have
        // to return without a device.
        first.stopEffect(1);
        first.stopAllEffects();
        first.pauseMusic();
        first.resumeMusic();
        first.stopMusic();
    }
    if (saved)
        setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(log.count("silent"), 1);
    for (const auto& line : log.lines())
        EXPECT_NE(line.first, eng::LogLevel::Error) << line.second;
}

} // namespace
