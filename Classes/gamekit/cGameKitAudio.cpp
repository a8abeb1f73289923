// Music and sound effects of cGameKit over the engine's audio player.
#include "gamekit/cGameKit.h"

#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"

#include "engine/audio/Audio.h"

namespace gamekit {

// Puts the profile's music and sound switches in front of the engine's audio player. Each play
// call reads its switch first, so the toggles flip the switch before they start anything and save
// the settings last. sCurrentMusic holds the last track started and decides whether a request goes
// on, replaces another track or starts afresh.
void cGameKit::playMusic(const std::string& name, bool loop)
{
    if (!cProfiler::getInstance()->m_bMusic)
        return;
    eng::Audio& audio = eng::audio();
    if (name != sCurrentMusic && audio.isMusicPlaying())
        audio.stopMusic();
    if (audio.isMusicPlaying())
        return; // the requested track is the one playing: it goes on without a gap
    sCurrentMusic = name;
    audio.playMusic(name, loop);
}

void cGameKit::stopMusic(bool release)
{
    (void)release;
    // sCurrentMusic keeps its name, so playMusic() also asks the player whether anything is
    // playing; the same track can thus be started again after a stop.
    eng::audio().stopMusic();
}

int cGameKit::playSound(const std::string& name)
{
    if (!cProfiler::getInstance()->m_bSound)
        return -1;
    return eng::audio().playEffect(name, false);
}

void cGameKit::playSoundFeedback()
{
    playSound("sounds/sfxSelectCard.wav");
}

const char* cGameKit::getTitleMusic(int track)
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

void cGameKit::playNextTitleMusic()
{
    cProfiler* profile = cProfiler::getInstance();
    // The number runs 0, 1, 2, 3 and back to 0, where 0 picks the default title track. It moves
    // even when playMusic() then stays silent.
    profile->m_iMusicTrack = profile->m_iMusicTrack >= 3 ? 0 : profile->m_iMusicTrack + 1;
    playMusic(getTitleMusic(profile->m_iMusicTrack), true);
}

void cGameKit::toggleMusic()
{
    cProfiler* profile = cProfiler::getInstance();
    profile->m_bMusic = !profile->m_bMusic;
    if (profile->m_bMusic)
        playNextTitleMusic();
    else
        stopMusic();
    cSavedProgress::getInstance()->saveConfig();
}

void cGameKit::toggleSound()
{
    cProfiler* profile = cProfiler::getInstance();
    profile->m_bSound = !profile->m_bSound;
    // Read after the flip, so the coin is heard only when the sound has just come on.
    if (profile->m_bSound)
        playSound("sounds/sfxCoin.wav");
    cSavedProgress::getInstance()->saveConfig();
}

void cGameKit::setSoundButtons(eng::Node* root)
{
    const cProfiler* profile = cProfiler::getInstance();
    // The empty names leave the pressed and disabled pictures as they are.
    setTextureButton(root, "btnMusic", profile->m_bMusic ? "button_music.png" : "button_music_off.png", "", "");
    setTextureButton(root, "btnSound", profile->m_bSound ? "button_sound.png" : "button_sound_off.png", "", "");
}

} // namespace gamekit
