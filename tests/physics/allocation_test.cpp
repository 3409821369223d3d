// Counts heap allocations made through operator new while a steady stream of fixed steps runs:
// once the world has seen a configuration, stepping through it again allocates nothing on our
// side (Bullet's own pools use its aligned allocator, not counted here).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/physics/physics_world.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Engine;

TEST(PhysicsAllocation, SteadyStepsAllocateNothing) {
    PhysicsWorld world;
    std::vector<ColliderHandle> bullets;
    for (int i = 0; i < 20; ++i) {
        ColliderDesc enemy;
        enemy.tag = "Enemy";
        enemy.position = {static_cast<float>(i) * 3, 0, 0};
        (void)world.AddCapsule({0, 1, 0}, 0.5f, 2, enemy);
        ColliderDesc bullet;
        bullet.isTrigger = true;
        bullet.tag = "Projectile";
        bullets.push_back(world.AddSphere({}, 0.2f, bullet));
    }
    // Bullets sweep through the row of enemies and back: enters and exits every cycle.
    int delivered = 0;
    auto cycle = [&] {
        for (int k = 0; k < 40; ++k) {
            for (int i = 0; i < 20; ++i)
                world.SetPose(bullets[i], {static_cast<float>(i) * 3, 1, -4.0f + 0.2f * k}, {});
            world.Step();
            world.DeliverEvents([&](const Contact&) { ++delivered; });
        }
    };
    cycle();
    cycle();
    const int warm = delivered;
    const long before = g_allocations.load();
    cycle();
    cycle();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(delivered - warm, warm) << "the counted cycles did the same work";
    EXPECT_GT(warm, 0);
}

}  // namespace
