// Windowed frame cost with many moving shapes, split into simulation (engine.Tick) and
// presentation (drawing and swap). Needs an X display: run under
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/bench_window_frame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "window/presenter.h"

namespace {

using namespace Engine;

// Walks a circle around the turret, as enemies close in on it.
class Orbit : public Component {
public:
    // Distance from the centre, radians per second, and the current angle in radians.
    float radius = 5, speed = 1, phase = 0;
    void Update() override {
        // Scaling by deltaTime ties the pace to simulated time: at speed 0.3 a 1/60 s tick adds
        // 0.005 radians.
        phase += speed * gameObject().engine().time().deltaTime;
        transform().SetPosition({radius * std::cos(phase), 0.5f, radius * std::sin(phase)});
    }
};

// Everything derives from the index, with no random numbers, so a given count yields the same
// scene each time.
void BuildScene(Engine::Engine& engine, int shapes) {
    SceneObject& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 30, 0});
    cam.transform().SetRotation(Quaternion::Euler(90, 0, 0));
    cam.AddComponent<Camera>();
    auto& ground = engine.CreateObject("Ground").AddComponent<ShapeRenderer>();
    ground.shape = Shape::Plane;
    ground.size = {40, 0, 60};
    ground.color = {0.2f, 0.35f, 0.2f, 1};
    for (int i = 0; i < shapes; ++i) {
        SceneObject& o = engine.CreateObject("Enemy");
        auto& r = o.AddComponent<ShapeRenderer>();
        // The three shapes alternate: 50 objects make 17 boxes, 17 spheres and 16 capsules.
        r.shape = i % 3 == 0 ? Shape::Box : (i % 3 == 1 ? Shape::Sphere : Shape::Capsule);
        r.size = {0.8f, 1.6f, 0.8f};
        r.color = {0.9f, 0.2f + 0.6f * static_cast<float>(i % 7) / 7, 0.2f, 1};
        auto& orbit = o.AddComponent<Orbit>();
        // Radii run from 2 to 17.6, below half the ground's x size of 40.
        orbit.radius = 2 + static_cast<float>(i % 40) * 0.4f;
        orbit.speed = 0.3f + static_cast<float>(i % 11) * 0.1f;
        // Radius and speed repeat together only after 440 shapes; the differing phase keeps shapes
        // 0 and 440 apart.
        orbit.phase = static_cast<float>(i) * 0.37f;
    }
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Stretch();
    // Parents each element to the canvas and returns the object, so the caller can attach its
    // visual component.
    auto add = [&](const char* name, float x, float y, float w, float h) -> SceneObject& {
        SceneObject& o = engine.CreateObject(name, &canvas);
        o.AddComponent<RectTransform>().Place(x, y, w, h);
        return o;
    };
    add("Score", 540, 80, 900, 100).AddComponent<Text>().text = "Score 12345";
    SceneObject& pause = add("Pause", 980, 80, 120, 120);
    pause.AddComponent<Image>();
    pause.AddComponent<Button>();
    auto& timer = add("Timer", 100, 300, 120, 120).AddComponent<Image>();
    timer.type = Image::Type::Filled;
    timer.fillAmount = 0.6f;
}

// Takes a copy, so sorting leaves the caller's samples in frame order. For an even count it picks
// the upper middle value: index 150 of 300. No samples give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WindowedFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    // An unset and an empty DISPLAY both count as no display. After SkipWithError the loop body
    // does not run and the message is reported.
    if (!display || !*display) {
        state.SkipWithError("no display available: run under xvfb-run (skipped)");
        for (auto _ : state) {
        }
        return;
    }
    // Declared before the presenter, so the engine is destroyed after it.
    Engine::Engine engine;
    BuildScene(engine, static_cast<int>(state.range(0)));
    Window::WindowOptions options;
    // With vsync on, the swap could wait for the screen refresh and that wait would count as
    // presentation cost.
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
    for (int i = 0; i < 10; ++i) presenter->Frame(1.0f / 60);  // warm-up: shaders, font atlas

    using Clock = std::chrono::steady_clock;
    std::vector<double> sim, present, frame;
    for (auto _ : state) {
        auto t0 = Clock::now();
        presenter->PumpEvents();
        engine.Tick(1.0f / 60);
        // One reading ends the simulation part and starts the presentation part, so no time falls
        // between them.
        auto t1 = Clock::now();
        presenter->Draw();
        presenter->Swap();
        auto t2 = Clock::now();
        double s = std::chrono::duration<double, std::milli>(t1 - t0).count();
        double p = std::chrono::duration<double, std::milli>(t2 - t1).count();
        sim.push_back(s);
        present.push_back(p);
        frame.push_back(s + p);
        // The library expects seconds: 5 ms plus 3 ms is passed as 0.008.
        state.SetIterationTime((s + p) / 1000.0);
    }
    state.counters["sim_ms_median"] = Median(sim);
    state.counters["present_ms_median"] = Median(present);
    // The median of the per-frame sums, which need not equal the sum of the two medians above.
    state.counters["frame_ms_median"] = Median(frame);
}

}  // namespace

// 300 frames per size (a few with KV_BENCH_SMOKE set); without a display each size reports
// the skip and the program exits 0.
int main(int argc, char** argv) {
    const int frames = std::getenv("KV_BENCH_SMOKE") ? 5 : 300;
    // UseManualTime makes the library report the times set in the loop, which leave out the
    // bookkeeping after the swap.
    for (int shapes : {500, 50})
        benchmark::RegisterBenchmark("BM_WindowedFrame", BM_WindowedFrame)
            ->Arg(shapes)
            ->Iterations(frames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
