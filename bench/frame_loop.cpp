// Frame-loop costs, each against a plain array loop doing the same work in the same run:
//   - components with a per-frame hook (Update incrementing a counter), per component;
//   - routines that each wait one frame, per resume;
//   - heap allocations in a steady-state frame, counted by a global operator new hook.
// KV_BENCH_SMOKE set: small sizes only.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/routine.h"

// ---- allocation hook
namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Counter : Engine::Component {
    long long count = 0;
    void Update() override { ++count; }
};

struct Owner : Engine::Component {};

Engine::Routine EveryFrame(long long& count) {
    for (;;) {
        ++count;
        co_await Engine::Wait::NextFrame{};
    }
}

// Per-component time of one engine frame with n updating components.
void BM_ComponentUpdates(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Engine::Engine engine;
    std::vector<Counter*> counters;
    counters.reserve(n);
    for (int i = 0; i < n; ++i)
        counters.push_back(&engine.CreateObject("C").AddComponent<Counter>());
    for (int i = 0; i < 3; ++i) engine.Tick(kFrame);
    for (auto _ : state) engine.Tick(kFrame);
    benchmark::DoNotOptimize(counters.front()->count);
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same work as a plain loop: a virtual Update through an array of pointers. Two kinds
// of counter, mixed by a count the compiler cannot see, keep each call an indirect one: with
// a single kind the compiler knows the target and turns the loop into plain increments.
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainCounter : PlainBase {
    long long count = 0;
    void Update() override { ++count; }
};
struct PlainStepCounter : PlainBase {
    long long count = 0;
    void Update() override { count += 1; }
};

void BM_PlainArrayVirtualUpdates(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    int kinds = 2;
    benchmark::DoNotOptimize(kinds);
    std::vector<std::unique_ptr<PlainBase>> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (i % kinds == 0)
            items.push_back(std::make_unique<PlainCounter>());
        else
            items.push_back(std::make_unique<PlainStepCounter>());
    }
    for (auto _ : state) {
        for (auto& p : items) {
            PlainBase* item = p.get();
            benchmark::DoNotOptimize(item);
            item->Update();
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The bare minimum: increment a counter per array element.
void BM_PlainArrayIncrements(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<long long> counts(n);
    for (auto _ : state) {
        for (auto& c : counts) benchmark::DoNotOptimize(++c);
    }
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Per-resume time of one engine frame with n routines that each wait one frame.
void BM_RoutineResumes(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Engine::Engine engine;
    auto& owner = engine.CreateObject("Owner").AddComponent<Owner>();
    std::vector<long long> counts(n);
    for (int i = 0; i < n; ++i) owner.StartRoutine(EveryFrame(counts[i]));
    for (int i = 0; i < 3; ++i) engine.Tick(kFrame);
    for (auto _ : state) engine.Tick(kFrame);
    benchmark::DoNotOptimize(counts.front());
    state.counters["per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same work as a plain loop of callbacks through function pointers.
void BM_PlainArrayCallbacks(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    struct Item {
        void (*fn)(long long&);
        long long count;
    };
    std::vector<Item> items(n, Item{[](long long& c) { ++c; }, 0});
    for (auto _ : state) {
        for (auto& it : items) it.fn(it.count);
        benchmark::ClobberMemory();
    }
    state.counters["per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Heap allocations in a steady frame with n components and n/10 routines.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Engine::Engine engine;
    for (int i = 0; i < n; ++i) engine.CreateObject("C").AddComponent<Counter>();
    auto& owner = engine.CreateObject("Owner").AddComponent<Owner>();
    std::vector<long long> counts(n / 10 + 1);
    for (auto& c : counts) owner.StartRoutine(EveryFrame(c));
    for (int i = 0; i < 10; ++i) engine.Tick(kFrame);
    const long long before = g_allocations.load();
    for (auto _ : state) engine.Tick(kFrame);
    const long long allocs = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void BM_PlainArraySteadyAllocations(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<long long> counts(n);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        for (auto& c : counts) benchmark::DoNotOptimize(++c);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) /
                                         static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = std::getenv("KV_BENCH_SMOKE") != nullptr;
    const std::vector<long long> sizes =
        smoke ? std::vector<long long>{100} : std::vector<long long>{1000, 10000, 100000};
    const std::vector<long long> routineSizes =
        smoke ? std::vector<long long>{100} : std::vector<long long>{1000, 10000};
    for (long long n : sizes) {
        benchmark::RegisterBenchmark("ComponentUpdates", BM_ComponentUpdates)->Arg(n);
        benchmark::RegisterBenchmark("PlainArrayVirtualUpdates", BM_PlainArrayVirtualUpdates)
            ->Arg(n);
        benchmark::RegisterBenchmark("PlainArrayIncrements", BM_PlainArrayIncrements)->Arg(n);
    }
    for (long long n : routineSizes) {
        benchmark::RegisterBenchmark("RoutineResumes", BM_RoutineResumes)->Arg(n);
        benchmark::RegisterBenchmark("PlainArrayCallbacks", BM_PlainArrayCallbacks)->Arg(n);
    }
    const long long steady = smoke ? 100 : 10000;
    benchmark::RegisterBenchmark("SteadyFrameAllocations", BM_SteadyFrameAllocations)->Arg(steady);
    benchmark::RegisterBenchmark("PlainArraySteadyAllocations", BM_PlainArraySteadyAllocations)
        ->Arg(steady);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
