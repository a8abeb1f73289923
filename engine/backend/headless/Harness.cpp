// The headless test harness.
#include "engine/backend/headless/Harness.h"

#include "engine/anim/Armature.h"
#include "engine/audio/Audio.h"
#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Texture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace eng {

namespace {

// An empty path means that no folder could be made; the destructor tests for it before it deletes
// anything.
std::filesystem::path makeTempFolder()
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kovalo-harness-XXXXXX").string();
    if (ec)
        pattern = "/tmp/kovalo-harness-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer, and
    // pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) {
        logError("harness: cannot create a temporary folder");
        return {};
    }
    return pattern;
}

/// Microseconds at the end of tick `n` of 1/60 s.
int64_t tickMicros(int64_t n)
{
    // Adding 30, half the divisor, rounds to the nearest microsecond. Ticks 1, 2 and 3 end at
    // 16667, 33333 and 50000, so the frames last 16667, 16666 and 16667 and three of them make
    // exactly 50 ms.
    return (n * 1'000'000 + 30) / 60;
}

} // namespace

// Runs from the constructor's body, when the members already exist, so the addresses of m_audio
// and m_renderer can be handed out here.
void Harness::start(Options options)
{
    m_options = std::move(options);
    FileUtils& files = FileUtils::getInstance();
    // Both old folders must be read before the setters below replace them, because the destructor
    // puts them back.
    m_previousResources = files.getResourcesFolder();
    m_previousData = files.getDataFolder();
    files.setResourcesFolder(m_options.resources);
    m_data = makeTempFolder();
    files.setDataFolder(m_data);

    // Caches keyed by resource path would leak pictures between harnesses on other folders, and
    // a session should see the first report of a problem even if an earlier one saw it too.
    resetLogOnce();
    TextureCache::getInstance().clear();
    BitmapFont::clearCache();
    anim::ArmatureDataManager::getInstance().clear();

    setAudio(&m_audio);
    Director& d = Director::getInstance();
    d.reset();
    d.setDesignResolution(800, 480);
    d.setRenderer(&m_renderer);
}

// This body runs before the members are destroyed, so the Director and the audio let go of
// m_renderer and m_audio while both still exist.
Harness::~Harness()
{
    Director& d = Director::getInstance();
    d.reset();
    d.setRenderer(nullptr);
    setAudio(nullptr);
    TextureCache::getInstance().clear();
    BitmapFont::clearCache();
    anim::ArmatureDataManager::getInstance().clear();
    FileUtils& files = FileUtils::getInstance();
    files.setResourcesFolder(m_previousResources);
    files.setDataFolder(m_previousData);
    if (!m_data.empty()) {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor; a folder that cannot be deleted is left behind silently.
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }
}

void Harness::runScene(RefPtr<Scene> scene)
{
    Director& d = Director::getInstance();
    if (d.getRunningScene())
        d.replaceScene(std::move(scene));
    else
        d.runWithScene(std::move(scene));
    step(1);
}

Scene* Harness::scene() const
{
    return Director::getInstance().getRunningScene();
}

ui::Widget* Harness::find(std::string_view name) const
{
    return ui::findByName(scene(), name);
}

bool Harness::isShown(std::string_view name) const
{
    const Node* n = find(name);
    if (!n)
        return false;
    // Starts at the widget itself and climbs to the root, so a visible button in a hidden panel
    // counts as not shown. Clipping is not looked at here; tap tests that.
    for (; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}

void Harness::drag(float x0, float y0, float x1, float y1, int moves)
{
    touchDown(x0, y0);
    // With 4 moves from x 0 to 100 the points are 25, 50, 75 and 100, and the whole drag takes 6
    // frames. With 0 moves the loop and its division are skipped, leaving a press and a release.
    for (int i = 1; i <= moves; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(moves);
        touchMove(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
    touchUp(x1, y1);
}

bool Harness::tap(std::string_view name)
{
    ui::Widget* w = find(name);
    if (!w) {
        logWarn("harness: no widget named \"" + std::string(name) + "\" to tap");
        return false;
    }
    const Size& s = w->getContentSize();
    Vec2 centre = w->convertToWorldSpace({s.width / 2, s.height / 2});
    // Only the centre is tested. A true result means that the touch was sent there, not that this
    // widget reacted to it.
    if (!w->hitTestWorld(centre)) {
        logWarn("harness: widget \"" + std::string(name) + "\" cannot be tapped (hidden or clipped)");
        return false;
    }
    touch(centre.x, centre.y);
    return true;
}

void Harness::touch(float x, float y)
{
    Director& d = Director::getInstance();
    // Both phases go in before the single step, so no frame passes while the finger is down;
    // touchDown and touchUp give a press that lasts.
    d.injectTouch(TouchPhase::Began, x, y);
    d.injectTouch(TouchPhase::Ended, x, y);
    step(1);
}

void Harness::touchDown(float x, float y)
{
    Director::getInstance().injectTouch(TouchPhase::Began, x, y);
    step(1);
}

void Harness::pointer(float x, float y)
{
    Director& d = Director::getInstance();
    // The pointer is injected in frame coordinates, unlike touches, which go in as design points.
    const Vec2 p = d.designToFrame({x, y});
    d.injectPointerInFrame(p.x, p.y);
    step(1);
}

void Harness::pointerLeft()
{
    Director::getInstance().injectPointerLeft();
    step(1);
}

void Harness::touchMove(float x, float y)
{
    Director::getInstance().injectTouch(TouchPhase::Moved, x, y);
    step(1);
}

void Harness::touchUp(float x, float y)
{
    Director::getInstance().injectTouch(TouchPhase::Ended, x, y);
    step(1);
}

void Harness::key(int code)
{
    Director& d = Director::getInstance();
    d.injectKey(code, true);
    d.injectKey(code, false);
    step(1);
}

void Harness::frame(int64_t micros)
{
    // The clock moves before the Director steps, so code that reads it during the frame sees the
    // frame's end time.
    m_clock.advanceMicros(micros);
    m_micros += micros;
    ++m_frames;
    Director::getInstance().step(static_cast<float>(static_cast<double>(micros) / 1e6));
}

void Harness::step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        int64_t tick = m_frames;
        // The length is the difference of two rounded tick ends, which keeps rounding errors from
        // adding up. The index comes from m_frames, which frame() raises.
        frame(tickMicros(tick + 1) - tickMicros(tick));
    }
}

void Harness::advance(int64_t ms)
{
    int64_t remaining = ms * 1000;
    while (remaining > 0) {
        int64_t tick = m_frames;
        int64_t next = tickMicros(tick + 1) - tickMicros(tick);
        // From a new harness, advance(20) runs one frame of 16667 and one of 3333 microseconds.
        // The short frame counts as a full tick in m_frames, and zero or negative time runs none.
        int64_t d = next < remaining ? next : remaining;
        frame(d);
        remaining -= d;
    }
}

void Harness::setWindowSize(int width, int height)
{
    // Kept for later screenshots; the sizes given in Options reach only those, while this call
    // also changes the Director's frame size.
    m_options.screenshotWidth = width;
    m_options.screenshotHeight = height;
    Director::getInstance().setFrameSize(static_cast<float>(width), static_cast<float>(height));
}

bool Harness::screenshot(const std::filesystem::path& path)
{
    Scene* s = scene();
    if (!s)
        return false;
    // A separate renderer draws the picture, so the frames recorded in m_renderer, the clock and
    // the frame count stay as they are.
    OffscreenRenderer out(m_options.screenshotWidth, m_options.screenshotHeight);
    if (!out.isValid())
        return false;
    const Director::View view = Director::getInstance().viewFor(s->getContentSize());
    out.beginFrame(view.area, {0, 0, 0, 255});
    s->visit(out, Affine::translation(view.offset.x, view.offset.y));
    out.endFrame();
    return out.savePng(path);
}

} // namespace eng
