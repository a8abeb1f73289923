// The campaign play scene at 800 x 480 with a full board (72 tiles), through SDL's software
// renderer: 600 frames drawn, 600 frames drawn on a sliding level with a pair taken every ninth
// frame (so that tiles are always on their way to new cells, and the frame of each pair does its
// work), and 600 frames updated without drawing. In the same run the same
// pictures (the background and the 72 tiles) are drawn with bare SDL calls on a surface of the
// same size, the floor no engine can beat. Each reports the median and the 99th percentile of
// its frame times in microseconds (counters median_us and p99_us).
//
//   bench_screens [--benchmark_filter=...]
#include "app/cGameHost.h"
#include "app/cGameScreens.h"
#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "network/cWebSocket.h"
#include "toolkit/cBoardView.h"

#include "engine/backend/headless/Harness.h"
#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/core/Director.h"
#include "engine/storage/SettingsStore.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 600;
constexpr int WARM_UP = 30; // pictures are uploaded on their first draw
constexpr int WIDTH = 800, HEIGHT = 480;

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

/// The game as the desktop program runs it, on the play scene of a fresh level 1 (72 tiles),
/// with no server to reach.
class PlayScene {
public:
    /// A fresh deal of `level`, its card already gone.
    explicit PlayScene(int level = 1)
    {
        eng::SettingsStore& settings = eng::SettingsStore::getInstance();
        settings.open(m_harness.dataFolder() / "settings.xml");
        settings.setString(cWebSocket::KEY_SERVER_LINKS, "");
        registerGameScreens();
        cGameHost::install();
        cKovalo::resetInstance();
        cCampaignRun::resetInstance();
        cCampaignEconomy::resetInstance();
        cBattleScores::resetInstance();
        cBattleClock::resetInstance();
        deal(level);
        m_harness.runScene(cScreenRegistry::create(screens::CLASSIC_MODE));
        ringTap(); // the level card goes
    }
    ~PlayScene() { eng::SettingsStore::getInstance().clear(); }

    /// One frame of 1/60 s: the clock moves, then update and (with a renderer) drawing.
    void frame() { m_harness.step(1); }
    /// Taps the two tiles of the board's hint pair (they go, the rest slide); false on a board
    /// without a pair.
    bool takePair()
    {
        cKovalo* board = cKovalo::getInstance();
        if (board->isEnd(board->m_arrMap))
            return false;
        tapCell(board->m_iHintRow1, board->m_iHintCol1);
        tapCell(board->m_iHintRow2, board->m_iHintCol2);
        return true;
    }
    /// The level dealt again in the scene on show.
    void redeal(int level)
    {
        deal(level);
        m_harness.runScene(cScreenRegistry::create(screens::CLASSIC_MODE));
        ringTap();
    }
    void drawWith(eng::Renderer* renderer) { eng::Director::getInstance().setRenderer(renderer); }
    int tiles() const { return cKovalo::getInstance()->countTiles(); }
    /// Seconds left in the level: the updates did count the time.
    int timeLeft() const { return cCampaignRun::getInstance()->m_iTime; }

private:
    static void deal(int level)
    {
        cCampaignRun* run = cCampaignRun::getInstance();
        run->m_iGameState = 1; // the one before it won: setNewGame deals this one
        run->m_iLevel = level - 1;
        run->setNewGame();
    }
    void tapCell(int row, int col)
    {
        const cBoardView view = cBoardView::onShow();
        m_harness.touch(float(view.centreX(col)), float(view.centreY(row)));
    }
    void ringTap() { tapCell(0, 0); }

    eng::Harness m_harness;
};

/// Warms the scene up, then times one frame per iteration; the frame times in microseconds.
std::vector<double> timeFrames(benchmark::State& state, PlayScene& scene)
{
    for (int i = 0; i < WARM_UP; ++i)
        scene.frame();
    std::vector<double> us;
    us.reserve(FRAMES);
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.frame();
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    return us;
}

void BM_PlaySceneFrame(benchmark::State& state)
{
    PlayScene scene;
    eng::OffscreenRenderer renderer(WIDTH, HEIGHT);
    if (!renderer.isValid()) {
        state.SkipWithError("no software renderer");
        return;
    }
    scene.drawWith(&renderer);
    std::vector<double> us = timeFrames(state, scene);
    state.counters["tiles"] = scene.tiles();
    report(state, us);
}

/// Level 2 (the tiles slide to the right): a pair taken every ninth frame, inside the timed
/// frame, so that the 0.15 s movement of the tiles runs in almost every frame; a board that runs
/// out of pairs is dealt again between two timed frames.
void BM_PlaySceneSlidingFrame(benchmark::State& state)
{
    constexpr int LEVEL = 2, EVERY = 9;
    PlayScene scene(LEVEL);
    eng::OffscreenRenderer renderer(WIDTH, HEIGHT);
    if (!renderer.isValid()) {
        state.SkipWithError("no software renderer");
        return;
    }
    scene.drawWith(&renderer);
    for (int i = 0; i < WARM_UP; ++i)
        scene.frame();
    std::vector<double> us;
    us.reserve(FRAMES);
    int frame = 0, pairs = 0;
    for (auto _ : state) {
        const bool pairFrame = frame++ % EVERY == 0;
        if (pairFrame && (scene.tiles() < 8 || cKovalo::getInstance()->isEnd(cKovalo::getInstance()->m_arrMap)))
            scene.redeal(LEVEL);
        const auto start = Clock::now();
        if (pairFrame)
            pairs += scene.takePair();
        scene.frame();
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    state.counters["pairs"] = pairs;
    report(state, us);
}

void BM_PlaySceneUpdate(benchmark::State& state)
{
    PlayScene scene;
    scene.drawWith(nullptr);
    std::vector<double> us = timeFrames(state, scene);
    state.counters["time_left"] = scene.timeLeft();
    report(state, us);
}

/// The floor: the background and 72 tiles of the default theme copied with SDL_RenderCopy onto
/// an 800 x 480 surface by the software renderer, the tiles blended as the engine blends them.
void BM_BareSdlFloor(benchmark::State& state)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sdl) {
        state.SkipWithError("no software renderer");
        return;
    }
    auto load = [&](const std::string& name) {
        SDL_Texture* t = nullptr;
        if (SDL_Surface* s = IMG_Load((std::string(KOVALO_RESOURCES_DIR) + "/" + name).c_str())) {
            // In the pixel format the engine keeps its pictures in, the one of the surface.
            if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
                t = SDL_CreateTextureFromSurface(sdl, rgba);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_FreeSurface(rgba);
            }
            SDL_FreeSurface(s);
        }
        return t;
    };
    SDL_Texture* background = load("bg_play.png");
    std::vector<SDL_Texture*> tiles;
    for (int k = 1; k <= 14; ++k)
        tiles.push_back(load("11/a" + std::to_string(k) + ".png"));
    if (!background || std::count(tiles.begin(), tiles.end(), nullptr) > 0) {
        state.SkipWithError("pictures missing");
        return;
    }
    auto draw = [&] {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_RenderCopy(sdl, background, nullptr, nullptr);
        // The board as the scene places it: columns 1..12 from x 40, rows 1..6 from y 75 (design
        // y up; SDL y down).
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 12; ++c) {
                const SDL_Rect dst{-20 + 60 * c, HEIGHT - (15 + 60 * r) - 60, 60, 60};
                SDL_RenderCopy(sdl, tiles[static_cast<size_t>((r * 12 + c) % 14)], nullptr, &dst);
            }
        SDL_RenderFlush(sdl);
    };
    for (int i = 0; i < WARM_UP; ++i)
        draw();
    std::vector<double> us;
    us.reserve(FRAMES);
    for (auto _ : state) {
        const auto start = Clock::now();
        draw();
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    report(state, us);
    SDL_DestroyTexture(background);
    for (SDL_Texture* t : tiles)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

} // namespace

BENCHMARK(BM_BareSdlFloor)->Iterations(FRAMES)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneFrame)->Iterations(FRAMES)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneSlidingFrame)->Iterations(FRAMES)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneUpdate)->Iterations(FRAMES)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
