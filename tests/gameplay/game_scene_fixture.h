// A loaded "GameScene" in a fresh engine, with helpers to reach its objects and drive frames.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/render/render.h"
#include "game/gameplay/effects.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/loot.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/powerups.h"
#include "game/gameplay/projectile.h"
#include "game/gameplay/tower_control.h"
#include "game/gameplay/waves.h"
#include "scenes/game_scene.h"

class GameSceneTest : public ::testing::Test {
protected:
    Engine::Engine engine{1234};

    void SetUp() override {
        SetGameDataDirectory(engine, std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay");
        engine.RegisterScene("GameScene", Scenes::BuildGameScene);
        engine.RegisterScene("MainMenu", [](Engine::Engine& e) { e.CreateObject("MenuRoot"); });
        engine.LoadScene("GameScene");
        Frame();
        ASSERT_TRUE(GetGameSceneAssets(engine).loadError.empty())
            << GetGameSceneAssets(engine).loadError;
    }

    // One frame of `dt` real seconds (1/50 s: exactly one fixed step per frame).
    void Frame(float dt = 0.02f) { engine.Tick(dt); }
    void Run(float seconds) {
        int frames = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < frames; ++i) Frame();
    }

    // Frames until the game clock reads `t` seconds.
    void RunTo(double t) {
        while (engine.time().time < t) Frame();
    }

    template <class T>
    T& One() {
        T* t = engine.FindObjectOfType<T>();
        if (!t) throw std::runtime_error("missing component");
        return *t;
    }
    Engine::SceneObject& At(const char* path) {
        Engine::SceneObject* o = engine.FindPath(path);
        if (!o) throw std::runtime_error(std::string("missing object ") + path);
        return *o;
    }
    const GameSceneAssets& Assets() { return GetGameSceneAssets(engine); }
    GameManager& Game() { return *GameManager::Instance(); }
    TowerControl& Tower() { return One<TowerControl>(); }
    ObjectPoolManager& Pool() { return One<ObjectPoolManager>(); }
    PlayerHealth& Health() { return One<PlayerHealth>(); }

    // A tower bullet from the pool at `at`, flying along +z, as the turret would fire it.
    Engine::SceneObject& Shoot(Engine::Vector3 at) {
        Engine::SceneObject& b = Pool().GetBullet(at, Engine::Quaternion::identity());
        b.GetComponent<Projectile>()->Initialize(&Health(), &Tower(), &Pool());
        return b;
    }
    Engine::SceneObject& Spawn(const Engine::TemplateRef& t, Engine::Vector3 at) {
        return engine.Instantiate(*t, at, Engine::Quaternion::identity());
    }
    // The screen point the main camera shows `world` at.
    Engine::Vector2 Screen(Engine::Vector3 world) {
        Engine::Vector3 s = Engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Touch(Engine::Vector2 at, Engine::TouchPhase phase, int finger = 0) {
        Engine::TouchInput::Of(engine).Feed({finger, at, phase});
    }
    // Ends the running wave cycle, so no enemy walks into a test that does not want one.
    void NoWaves() { One<WaveSpawner>().StopAllRoutines(); }
    int Count(std::string_view line) { return engine.console().Count(line); }
};
