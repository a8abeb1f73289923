// SdlAudio: the Audio interface on SDL2_mixer. One music channel (Mix_Music) and overlapping
// effects on mixer channels. Files are loaded on first play and kept. When no audio device
// can be opened the game stays silent: every call succeeds quietly (effects return -1) and the
// failure is logged once.
#pragma once

#include "engine/audio/Audio.h"

#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class SdlAudio : public Audio {
public:
    /// Opens the audio device (SDL's audio subsystem and the mixer); check isOpen().
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// False when no device could be opened; the object then plays nothing.
    bool isOpen() const { return m_open; }

    void playMusic(std::string_view path, bool loop) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    void pauseMusic() override;
    void resumeMusic() override;

    int playEffect(std::string_view path, bool loop = false) override;
    void stopEffect(int handle) override;
    void stopAllEffects() override;
    /// Whether the effect of `handle` is still sounding.
    bool isEffectPlaying(int handle) const;

    void setMusicVolume(float volume) override;
    float getMusicVolume() const override { return m_musicVolume; }
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return m_effectsVolume; }

    /// Mixer channels for effects; when all are busy the oldest effect is cut.
    static constexpr int kEffectChannels = 16;

private:
    Mix_Chunk* chunk(std::string_view path);
    Mix_Music* music(std::string_view path);

    bool m_open = false;
    bool m_subsystemStarted = false;
    float m_musicVolume = 1;
    float m_effectsVolume = 1;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks; ///< owned; nullptr = failed to load
    std::unordered_map<std::string, Mix_Music*> m_music; ///< owned; nullptr = failed to load
    /// Handle of the effect last started on each channel (0: none), so a stale handle never
    /// stops a newer effect that reuses its channel.
    std::vector<int> m_channelHandle;
    int m_nextHandle = 1;
};

} // namespace eng
