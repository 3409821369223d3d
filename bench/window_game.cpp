// The game scene in the window at 500 enemies: frame cost split into simulation (events and
// engine.Tick) and presentation (drawing the world and the UI, and the swap), as medians over
// a fixed number of frames. The field is widened and the camera raised so that all enemies
// are on screen; the enemies cannot die and the player cannot lose, so the load stays at 500,
// and a held mouse button keeps the turret turning and firing (bullets, hit effects). Fixed
// seed; enemies come from the scene's own spawner and templates.
//
// Needs an X display: run under
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_window_game
// Without one it reports the skip and exits 0. With KV_BENCH_SMOKE set, a few frames only.
// With KV_BENCH_SCREENSHOT=FILE.png the last measured frame is saved there.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/render/render.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/waves.h"
#include "scenes/game_scene.h"
#include "window/presenter.h"

namespace {

constexpr int kEnemies = 500;
constexpr float kFrame = 1.0f / 60;

bool Smoke() {
    return std::getenv("KV_BENCH_SMOKE") != nullptr;
}
int Frames() {
    return Smoke() ? 5 : 300;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Loads the game scene and fills it with `n` immortal enemies on a field that the raised
// camera shows whole.
void PrepareScene(Engine::Engine& engine, int n) {
    engine.console().SetCapture(false);
    SetGameDataDirectory(engine, std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay");
    engine.RegisterScene("GameScene", Scenes::BuildGameScene);
    engine.LoadScene("GameScene");
    engine.Tick(kFrame);
    engine.FindObjectOfType<WaveSpawner>()->StopAllRoutines();  // the bench spawns its own
    Engine::SceneObject* ground = engine.FindPath("Ground");
    ground->GetComponent<Engine::ShapeRenderer>()->size = {56, 0, 100};
    ground->GetComponent<Engine::NavMeshSurface>()->BuildNavMesh();
    engine.FindPath("Main Camera")->transform().SetPosition({0, 88, 0});
    engine.FindObjectOfType<PlayerHealth>()->currentLives = INT_MAX / 2;
    EnemySpawner* spawner = engine.FindObjectOfType<EnemySpawner>();
    spawner->spawnAreaCenter = {0, 0, 22};
    spawner->spawnAreaSize = {50, 1, 50};
    for (int i = 0; i < n; ++i) spawner->SpawnEnemy({});
    engine.Tick(kFrame);
    for (EnemyHealth* h : engine.FindObjectsOfType<EnemyHealth>(false))
        h->currentHealth = INT_MAX / 2;
}

// Holds the left mouse button on the field ahead of the turret (the turret turns and fires).
void HoldMouse(Window::Presenter& presenter) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = presenter.width() * 2 / 3;
    e.button.y = presenter.height() / 3;
    SDL_PushEvent(&e);
}

void BM_WindowedGameScene(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display available: run under xvfb-run (skipped)");
        for (auto _ : state) {
        }
        return;
    }
    Engine::Engine engine(20270101u);
    const int n = static_cast<int>(state.range(0));
    PrepareScene(engine, n);
    Window::WindowOptions options;
    options.vsync = false;
    std::string error;
    int code = 0;
    auto presenter = Window::Presenter::Open(engine, options, error, code);
    if (!presenter) {
        state.SkipWithError(("cannot open the window (skipped): " + error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    HoldMouse(*presenter);
    for (int i = 0; i < 30; ++i) presenter->Frame(kFrame);  // warm-up: shaders, font atlas, crowd

    using Clock = std::chrono::steady_clock;
    std::vector<double> sim, present, frame;
    const char* shot = std::getenv("KV_BENCH_SCREENSHOT");
    Window::Pixels last;
    for (auto _ : state) {
        auto t0 = Clock::now();
        presenter->PumpEvents();
        engine.Tick(kFrame);
        auto t1 = Clock::now();
        presenter->Draw();
        Clock::duration reading{};
        if (shot && frame.size() + 1 == static_cast<std::size_t>(state.max_iterations)) {
            auto r0 = Clock::now();  // the screenshot's read-back is not part of the frame
            last = presenter->ReadPixels();
            reading = Clock::now() - r0;
        }
        presenter->Swap();
        auto t2 = Clock::now();
        double s = std::chrono::duration<double, std::milli>(t1 - t0).count();
        double p = std::chrono::duration<double, std::milli>(t2 - t1 - reading).count();
        sim.push_back(s);
        present.push_back(p);
        frame.push_back(s + p);
        state.SetIterationTime((s + p) / 1000.0);
    }
    if (shot && !Window::WritePng(shot, last)) std::fprintf(stderr, "cannot write %s\n", shot);
    const auto alive = engine.FindObjectsOfType<EnemyHealth>(false).size();
    state.counters["enemies"] = static_cast<double>(alive);
    state.counters["sim_ms_median"] = Median(sim);
    state.counters["present_ms_median"] = Median(present);
    state.counters["frame_ms_median"] = Median(frame);
    state.counters["frame_ms_p90"] = Percentile(frame, 0.9);
    std::printf(
        "window_game: %zu enemies, %zu frames: simulation %.2f ms, presentation %.2f ms, frame "
        "%.2f ms (medians; frame p90 %.2f ms)\n",
        alive, frame.size(), Median(sim), Median(present), Median(frame), Percentile(frame, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_WindowedGameScene", BM_WindowedGameScene)
        ->Arg(kEnemies)
        ->Iterations(Frames())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
