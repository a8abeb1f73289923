// SDL2_mixer audio.
#include "engine/backend/sdl/SdlAudio.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace eng {

namespace {
// Maps 0..1 to the mixer's 0..128, clamping first and rounding to nearest: 0.7 gives 89.6, plus
// 0.5 is 90.1, stored as 90 where plain truncation would give 89.
int mixVolume(float v)
{
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}
} // namespace

// Starts in stages, and m_subsystemStarted and m_open record how far it got. The destructor undoes
// the stages that were reached, and the playback methods test m_open before touching the mixer.
SdlAudio::SdlAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logOnce("sdl-audio-open", LogLevel::Warn,
            std::string("audio: no audio device, the game stays silent (") + SDL_GetError() + ")");
        return;
    }
    m_subsystemStarted = true;
    Mix_Init(0); // WAV needs no decoder library
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logOnce("sdl-audio-open", LogLevel::Warn,
            std::string("audio: cannot open the audio device, the game stays silent (") + Mix_GetError() + ")");
        return;
    }
    m_open = true;
    Mix_AllocateChannels(kEffectChannels);
    // One slot per mixer channel, indexed by channel number; playEffect checks its channel against
    // this size.
    m_channelHandle.assign(kEffectChannels, 0);
    logInfo(
        std::string("audio: opened with driver ") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

// Order matters: playback stops first, then music and chunks are freed while the mixer is still
// open, then the device closes and the subsystem is released. The null checks skip cached load
// failures.
SdlAudio::~SdlAudio()
{
    if (m_open) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
    for (auto& [path, m] : m_music)
        if (m)
            Mix_FreeMusic(m);
    for (auto& [path, c] : m_chunks)
        if (c)
            Mix_FreeChunk(c);
    if (m_open)
        Mix_CloseAudio();
    if (m_subsystemStarted) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Returns a pointer the cache keeps owning, so callers must not free it. Null means the file could
// not be found or loaded, now or on an earlier call.
Mix_Chunk* SdlAudio::chunk(std::string_view path)
{
    std::string key(path);
    if (auto it = m_chunks.find(key); it != m_chunks.end())
        return it->second;
    Mix_Chunk* c = nullptr;
    if (auto full = FileUtils::getInstance().fullPath(path))
        c = Mix_LoadWAV(full->string().c_str());
    if (!c)
        logOnce("sdl-audio-load:" + key, LogLevel::Warn, "audio: cannot load effect " + key + ": " + Mix_GetError());
    m_chunks.emplace(key, c); // a failure is remembered too, so it is not retried every play
    return c;
}

// Same caching as chunk, failures included, but for the streamed music type, which has its own
// load and free calls.
Mix_Music* SdlAudio::music(std::string_view path)
{
    std::string key(path);
    if (auto it = m_music.find(key); it != m_music.end())
        return it->second;
    Mix_Music* m = nullptr;
    if (auto full = FileUtils::getInstance().fullPath(path))
        m = Mix_LoadMUS(full->string().c_str());
    if (!m)
        logOnce("sdl-audio-load:" + key, LogLevel::Warn, "audio: cannot load music " + key + ": " + Mix_GetError());
    m_music.emplace(key, m);
    return m;
}

void SdlAudio::playMusic(std::string_view path, bool loop)
{
    if (!m_open)
        return;
    Mix_Music* m = music(path);
    if (!m) {
        Mix_HaltMusic(); // the request replaces what played, even when it cannot play itself
        return;
    }
    Mix_VolumeMusic(mixVolume(m_musicVolume));
    // The count here is the number of plays, so 1 is once; Mix_PlayChannel counts extra repeats,
    // so there once is 0. In both, -1 loops without end.
    Mix_PlayMusic(m, loop ? -1 : 1);
}

void SdlAudio::stopMusic()
{
    if (m_open)
        Mix_HaltMusic();
}

// Paused music still counts as playing, since Mix_PlayingMusic does not look at the pause state.
bool SdlAudio::isMusicPlaying() const
{
    return m_open && Mix_PlayingMusic() != 0;
}

void SdlAudio::pauseMusic()
{
    if (m_open)
        Mix_PauseMusic();
}

void SdlAudio::resumeMusic()
{
    if (m_open)
        Mix_ResumeMusic();
}

int SdlAudio::playEffect(std::string_view path, bool loop)
{
    if (!m_open)
        return -1;
    Mix_Chunk* c = chunk(path);
    if (!c)
        return -1;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel busy: cut the oldest effect rather than drop the new one.
        channel = Mix_GroupOldest(-1);
        // Starting on a busy channel halts what it was playing, which is how the oldest effect
        // gets cut.
        if (channel >= 0)
            channel = Mix_PlayChannel(channel, c, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= static_cast<int>(m_channelHandle.size()))
        return -1;
    // Set after the start because the channel is not known earlier; a reused channel would
    // otherwise keep the volume it had before.
    Mix_Volume(channel, mixVolume(m_effectsVolume));
    const int handle = m_nextHandle++;
    if (m_nextHandle <= 0)
        m_nextHandle = 1;
    // Overwrites the handle of the channel's previous effect, which makes that older handle match
    // nothing in stopEffect and isEffectPlaying.
    m_channelHandle[static_cast<std::size_t>(channel)] = handle;
    return handle;
}

void SdlAudio::stopEffect(int handle)
{
    if (!m_open || handle <= 0)
        return;
    for (std::size_t ch = 0; ch < m_channelHandle.size(); ++ch) {
        if (m_channelHandle[ch] != handle)
            continue;
        Mix_HaltChannel(static_cast<int>(ch));
        // Cleared so that a second stop with the same handle finds no channel and does nothing.
        m_channelHandle[ch] = 0;
    }
}

bool SdlAudio::isEffectPlaying(int handle) const
{
    if (!m_open || handle <= 0)
        return false;
    for (std::size_t ch = 0; ch < m_channelHandle.size(); ++ch)
        if (m_channelHandle[ch] == handle)
            return Mix_Playing(static_cast<int>(ch)) != 0;
    return false;
}

void SdlAudio::stopAllEffects()
{
    if (!m_open)
        return;
    // Channel -1 means all effect channels; music plays outside them and goes on.
    Mix_HaltChannel(-1);
    std::fill(m_channelHandle.begin(), m_channelHandle.end(), 0);
}

void SdlAudio::setMusicVolume(float volume)
{
    // Stored even without a device, so the getter reports the requested value. playMusic applies
    // it again at each start.
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (m_open)
        Mix_VolumeMusic(mixVolume(m_musicVolume));
}

void SdlAudio::setEffectsVolume(float volume)
{
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    // Channel -1 changes effects that are already sounding too, not just later ones.
    if (m_open)
        Mix_Volume(-1, mixVolume(m_effectsVolume));
}

} // namespace eng
