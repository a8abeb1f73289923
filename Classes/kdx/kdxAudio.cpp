// Music and sound effects of kdxUtils over the engine's audio player.
#include "kdx/kdxUtils.h"

#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"

#include "engine/audio/Audio.h"

namespace kdx {

// Music and effects pass through the profile's switches here before they reach the engine's
// player. A request for the track already playing leaves it alone, while one for another track
// stops the old one and records the new name. The toggles change the profile, act on the new value
// and then save it.
void kdxUtils::playMusic(const std::string& name, bool loop)
{
    if (!cProfiler::getInstance()->m_bMusic)
        return;
    eng::Audio& audio = eng::audio();
    // The name alone is not enough: it stays set after stopMusic(), so the player is asked as
    // well.
    if (name != sCurrentMusic && audio.isMusicPlaying())
        audio.stopMusic();
    if (audio.isMusicPlaying())
        return; // the requested track is the one playing: it goes on without a gap
    sCurrentMusic = name;
    audio.playMusic(name, loop);
}

void kdxUtils::stopMusic(bool release)
{
    (void)release;
    eng::audio().stopMusic();
}

int kdxUtils::playSound(const std::string& name)
{
    // The -1 tells the caller that no effect was started and there is no handle to use.
    if (!cProfiler::getInstance()->m_bSound)
        return -1;
    return eng::audio().playEffect(name, false);
}

void kdxUtils::playSoundFeedback()
{
    playSound("sounds/sfxSelectCard.wav");
}

const char* kdxUtils::getTitleMusic(int track)
{
    switch (track) {
    case 1:
        return "sounds/musTitle1.wav";
    case 2:
        return "sounds/musTitle2.wav";
    case 3:
        return "sounds/musTitle3.wav";
    default:
        return "sounds/musTitle.wav";
    }
}

void kdxUtils::playNextTitleMusic()
{
    cProfiler* profile = cProfiler::getInstance();
    // From 2 the number goes to 3, and from 3 or more back to 0, which getTitleMusic() maps to the
    // default track.
    profile->m_iMusicTrack = profile->m_iMusicTrack >= 3 ? 0 : profile->m_iMusicTrack + 1;
    playMusic(getTitleMusic(profile->m_iMusicTrack), true);
}

void kdxUtils::toggleMusic()
{
    cProfiler* profile = cProfiler::getInstance();
    profile->m_bMusic = !profile->m_bMusic;
    // The switch is already on when playNextTitleMusic() runs; flipped later, playMusic() would
    // return without starting the track.
    if (profile->m_bMusic)
        playNextTitleMusic();
    else
        stopMusic();
    cSavedProgress::getInstance()->saveConfig();
}

void kdxUtils::toggleSound()
{
    cProfiler* profile = cProfiler::getInstance();
    profile->m_bSound = !profile->m_bSound;
    if (profile->m_bSound)
        playSound("sounds/sfxCoin.wav");
    cSavedProgress::getInstance()->saveConfig();
}

void kdxUtils::setSoundButtons(eng::Node* root)
{
    const cProfiler* profile = cProfiler::getInstance();
    // Shows the switches as they are now, so it has to be called again after a toggle for the
    // buttons to follow.
    setTextureButton(root, "btnMusic", profile->m_bMusic ? "button_music.png" : "button_music_off.png", "", "");
    setTextureButton(root, "btnSound", profile->m_bSound ? "button_sound.png" : "button_sound_off.png", "", "");
}

} // namespace kdx
