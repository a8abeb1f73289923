// Shared fixture of the engine tests: a manual clock, a fresh Director drawing into a
// RecordingRenderer, a temporary folder, and small generated textures.
#pragma once

#include "engine/backend/headless/RecordingRenderer.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

/// A solid-colour texture registered in the cache under `name`.
inline eng::RefPtr<eng::Texture> solidTexture(
    const std::string& name, int w = 4, int h = 4, eng::Color4B c = {255, 255, 255, 255})
{
    std::vector<uint8_t> px(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    auto t = eng::Texture::fromRgba(w, h, px.data(), name);
    eng::TextureCache::getInstance().add(name, t);
    return t;
}

inline eng::RefPtr<eng::Sprite> sprite(const std::string& name, int w = 4, int h = 4)
{
    return eng::Sprite::createWithTexture(solidTexture(name, w, h));
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        eng::resetLogOnce();
        eng::Director::getInstance().reset();
        eng::Director::getInstance().setRenderer(&renderer);
        m_tmp = std::filesystem::temp_directory_path()
            / ("kovalo-core-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_tmp);
        std::filesystem::create_directories(m_tmp);
    }
    void TearDown() override
    {
        eng::Director::getInstance().reset();
        eng::TextureCache::getInstance().clear();
        std::filesystem::remove_all(m_tmp);
    }

    eng::Director& director() { return eng::Director::getInstance(); }
    /// Advances the clock by one 60 Hz frame and steps, `n` times.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advanceMicros(16'667);
            director().step(1.f / 60);
        }
    }
    const std::filesystem::path& tmp() const { return m_tmp; }

    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    eng::RecordingRenderer renderer;

private:
    std::filesystem::path m_tmp;
};

} // namespace enginetest
