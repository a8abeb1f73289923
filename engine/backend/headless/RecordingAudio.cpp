// The recording audio and the process's current-audio slot.
#include "engine/backend/headless/RecordingAudio.h"

#include <algorithm>

namespace eng {

namespace {
// Logs each audio command in m_calls and keeps just enough music and volume state to answer
// queries. audio() returns the installed g_audio or, while that is null, the built-in recorder, so
// callers get an object either way. The slot does not own its object: whoever installs one must
// call setAudio(nullptr) or install another before destroying it.
Audio* g_audio = nullptr;
}

RecordingAudio& recordingAudio()
{
    static RecordingAudio* a = new RecordingAudio();
    return *a;
}

Audio& audio()
{
    return g_audio ? *g_audio : recordingAudio();
}

void setAudio(Audio* a)
{
    g_audio = a;
}

void RecordingAudio::playMusic(std::string_view path, bool loop)
{
    m_calls.push_back({Call::Kind::PlayMusic, std::string(path), loop, 0, 0});
    m_music = path;
    m_musicLoop = loop;
    m_musicPlaying = true;
    m_musicPaused = false;
}

void RecordingAudio::stopMusic()
{
    m_calls.push_back({Call::Kind::StopMusic, {}, false, 0, 0});
    m_musicPlaying = false;
    m_musicPaused = false;
}

void RecordingAudio::pauseMusic()
{
    m_calls.push_back({Call::Kind::PauseMusic, {}, false, 0, 0});
    // Pausing while nothing plays leaves the flag false, though the call is still recorded.
    m_musicPaused = m_musicPlaying;
}

void RecordingAudio::resumeMusic()
{
    m_calls.push_back({Call::Kind::ResumeMusic, {}, false, 0, 0});
    m_musicPaused = false;
}

int RecordingAudio::playEffect(std::string_view path, bool loop)
{
    // Handles count up from 1, so they stay distinct from the 0 stored in music and volume
    // records.
    const int handle = m_nextHandle++;
    m_calls.push_back({Call::Kind::PlayEffect, std::string(path), loop, handle, 0});
    return handle;
}

void RecordingAudio::stopEffect(int handle)
{
    m_calls.push_back({Call::Kind::StopEffect, {}, false, handle, 0});
}

void RecordingAudio::stopAllEffects()
{
    m_calls.push_back({Call::Kind::StopAllEffects, {}, false, 0, 0});
}

void RecordingAudio::setMusicVolume(float volume)
{
    // Clamped before recording, so a request for 1.5 is logged as 1.
    m_musicVolume = std::clamp(volume, 0.f, 1.f);
    m_calls.push_back({Call::Kind::MusicVolume, {}, false, 0, m_musicVolume});
}

void RecordingAudio::setEffectsVolume(float volume)
{
    m_effectsVolume = std::clamp(volume, 0.f, 1.f);
    m_calls.push_back({Call::Kind::EffectsVolume, {}, false, 0, m_effectsVolume});
}

std::vector<std::string> RecordingAudio::effectsPlayed() const
{
    std::vector<std::string> out;
    for (const auto& c : m_calls) {
        if (c.kind == Call::Kind::PlayEffect) {
            out.push_back(c.path);
        }
    }
    return out;
}

// Assigning a fresh object also restarts the handles at 1, so numbers given out earlier can come
// back.
void RecordingAudio::clear()
{
    *this = RecordingAudio();
}

} // namespace eng
