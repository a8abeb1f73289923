// The audio interface: one music channel and fire-and-forget effects. Paths are resource paths
// (relative to the resources folder). The process-wide current audio is set by the shell (the
// SDL2_mixer implementation); until then it is a RecordingAudio, which tests read back.
#pragma once

#include <string>
#include <string_view>

namespace eng {

class Audio {
public:
    virtual ~Audio() = default;

    /// Starts `path` on the music channel, replacing what played there.
    virtual void playMusic(std::string_view path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;

    /// Plays an effect; returns a handle (> 0) for stopEffect, or -1 when it cannot play.
    virtual int playEffect(std::string_view path, bool loop = false) = 0;
    virtual void stopEffect(int handle) = 0;
    virtual void stopAllEffects() = 0;

    /// Volumes 0..1.
    virtual void setMusicVolume(float volume) = 0;
    virtual float getMusicVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;
};

/// The current audio (the built-in RecordingAudio unless one was installed).
Audio& audio();
/// Installs `a` as the current audio; the caller keeps ownership. nullptr restores the built-in
/// RecordingAudio.
void setAudio(Audio* a);

} // namespace eng
