// What the gameplay components say when the scene lacks an object or reference they need.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/physics/components.h"
#include "game/gameplay/effects.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/waves.h"

using namespace Engine;

namespace {

// The object gets its tag and no component, so each case below adds only the pieces it wants
// present and everything else stays missing.
SceneObject& PlayerObject(Engine::Engine& e) {
    SceneObject& p = e.CreateObject("Player");
    p.SetTag("Player");
    return p;
}

// Each case builds a tiny scene that lacks one thing and names the one line it must log. One gap
// can cause two complaints: a lone enemy appears twice in the table, once for the EnemyAI line and
// once for the MeleeEnemyAI line.
TEST(MissingLinksTest, EachComponentNamesWhatItLacks) {
    struct Case {
        const char* name;
        std::function<void(Engine::Engine&)> build;
        LogLevel level;
        const char* line;
    } cases[] = {
        {"an enemy without a player",
         [](Engine::Engine& e) { e.CreateObject("Enemy").AddComponent<MeleeEnemyAI>(); },
         LogLevel::Error, "EnemyAI: No SceneEntity found with the tag 'Player'."},
        {"a player without a collider",
         [](Engine::Engine& e) {
             PlayerObject(e).AddComponent<PlayerHealth>();
             e.CreateObject("Enemy").AddComponent<MeleeEnemyAI>();
         },
         LogLevel::Error, "EnemyAI: Target object does not have a Collider."},
        {"a melee enemy whose player has no health",
         [](Engine::Engine& e) {
             PlayerObject(e).AddComponent<SphereCollider>();
             e.CreateObject("Enemy").AddComponent<MeleeEnemyAI>();
         },
         LogLevel::Error,
         "MeleeEnemyAI: No PlayerHealth component found on target with tag 'Player'."},
        {"a melee enemy without any player",
         [](Engine::Engine& e) { e.CreateObject("Enemy").AddComponent<MeleeEnemyAI>(); },
         LogLevel::Error,
         "MeleeEnemyAI: No PlayerHealth component found on target with tag 'Player'."},
        {"an enemy stopped without a path walker",
         [](Engine::Engine& e) {
             PlayerObject(e).AddComponent<SphereCollider>();
             // StopMovement runs while the scene is still being built, before the first tick. The
             // object's name matters here, since the expected warning ends in "Grunt".
             e.CreateObject("Grunt").AddComponent<MeleeEnemyAI>().StopMovement();
         },
         LogLevel::Warning, "PathWalker is missing on Grunt"},
        {"a wave spawner without an enemy spawner",
         [](Engine::Engine& e) { e.CreateObject("Waves").AddComponent<WaveSpawner>(); },
         LogLevel::Error, "WaveSpawner: No EnemySpawner found in the scene!"},
        {"a camera shake without a virtual camera",
         [](Engine::Engine& e) { e.CreateObject("Shake").AddComponent<CameraShake>(); },
         LogLevel::Error, "CameraShake: Virtual Camera reference is missing!"},
    };
    for (const Case& c : cases) {
        // A new engine for each case starts with an empty console, so the count of 1 below cannot
        // include lines or objects of an earlier case.
        Engine::Engine engine(1);
        engine.RegisterScene("Bare", c.build);
        engine.LoadScene("Bare");
        engine.Tick(0.02f);
        // The second tick guards against a complaint repeated every frame, which would raise the
        // count to 2.
        engine.Tick(0.02f);
        EXPECT_EQ(engine.console().Count(c.line), 1) << c.name;
        // Count takes only the text, so the severity needs this separate check.
        EXPECT_TRUE(engine.console().Contains(c.level, c.line)) << c.name;
    }
}

}  // namespace
