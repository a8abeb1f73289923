// RecordingAudio: an Audio that plays nothing and records every call, so tests ask what was
// played. The process's built-in audio is one of these (recordingAudio()).
#pragma once

#include "engine/audio/Audio.h"

#include <string>
#include <vector>

namespace eng {

class RecordingAudio : public Audio {
public:
    struct Call {
        enum class Kind {
            PlayMusic,
            StopMusic,
            PauseMusic,
            ResumeMusic,
            PlayEffect,
            StopEffect,
            StopAllEffects,
            MusicVolume,
            EffectsVolume
        } kind
            = Kind::PlayMusic;
        std::string path;
        bool loop = false;
        int handle = 0;
        float volume = 0;
    };

    void playMusic(std::string_view path, bool loop) override;
    void stopMusic() override;
    /// True from playMusic until stopMusic or finishMusic (a recorded track never ends by itself).
    bool isMusicPlaying() const override { return m_musicPlaying; }
    void pauseMusic() override;
    void resumeMusic() override;
    int playEffect(std::string_view path, bool loop = false) override;
    void stopEffect(int handle) override;
    void stopAllEffects() override;
    void setMusicVolume(float volume) override;
    float getMusicVolume() const override { return m_musicVolume; }
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return m_effectsVolume; }

    const std::vector<Call>& calls() const { return m_calls; }
    /// Paths of every playEffect, in order.
    std::vector<std::string> effectsPlayed() const;
    /// Path of the last playMusic ("" before any).
    const std::string& currentMusic() const { return m_music; }
    bool isMusicLooping() const { return m_musicLoop; }
    bool isMusicPaused() const { return m_musicPaused; }
    /// Simulates the end of a track that does not loop.
    void finishMusic() { m_musicPlaying = false; }
    /// Forgets the calls and the state.
    void clear();

private:
    std::vector<Call> m_calls;
    std::string m_music;
    bool m_musicPlaying = false;
    bool m_musicLoop = false;
    bool m_musicPaused = false;
    float m_musicVolume = 1;
    float m_effectsVolume = 1;
    int m_nextHandle = 1;
};

/// The built-in audio of the process (current unless setAudio installed another).
RecordingAudio& recordingAudio();

} // namespace eng
