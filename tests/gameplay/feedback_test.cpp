// Camera shake and the single-instance feedback components of the scene.
#include <functional>

#include "game/leaderboards/leaderboard_uploader.h"
#include "game_scene_fixture.h"

using namespace Engine;

namespace {

// Each case starts a second shake while the first still has time left, then samples the rig three
// frames before and three frames after the second one's own end. A magnitude or duration added
// from the first would show in one of the two samples.
TEST_F(GameSceneTest, ANewShakeReplacesTheRunningOneAndGameTimeDrivesIt) {
    NoWaves();
    CameraShake& shake = *CameraShake::Instance();
    VirtualCamera& rig = One<VirtualCamera>();
    struct Case {
        const char* name;
        void (CameraShake::*first)();
        void (CameraShake::*second)();
        float magnitude;  // of the second, which runs from its own start
        float duration;
    } cases[] = {
        {"heavy during a light one", &CameraShake::TriggerLightShake,
         &CameraShake::TriggerHeavyShake, 0.2f, 0.6f},
        {"light during a heavy one", &CameraShake::TriggerHeavyShake,
         &CameraShake::TriggerLightShake, 0.05f, 0.2f},
        {"medium during a heavy one", &CameraShake::TriggerHeavyShake,
         &CameraShake::TriggerMediumShake, 0.1f, 0.4f},
    };
    for (const auto& c : cases) {
        (shake.*c.first)();
        // Five frames, half of the shortest duration in the table (0.2 s), so the first shake is
        // still running in each case.
        Run(0.1f);
        (shake.*c.second)();
        // For the heavy shake 0.54 s is 27 of its 30 frames, and the 6 frames that follow reach
        // 33. The margin keeps float rounding from deciding the result.
        Run(c.duration - 0.06f);
        EXPECT_FLOAT_EQ(rig.amplitudeGain, c.magnitude) << c.name;
        Run(0.12f);
        EXPECT_FLOAT_EQ(rig.amplitudeGain, 0) << c.name << ": over, never added up";
        EXPECT_FLOAT_EQ(shake.shakeDuration, 0) << c.name;
    }

    // Game over stops game time: a running shake keeps its amplitude until time runs again.
    shake.TriggerHeavyShake();
    Frame();
    Health().DecreaseLives(3);
    float left = shake.shakeDuration;
    // More than three times the 0.6 s of a heavy shake, so it would end here if it counted real
    // seconds.
    Run(2.0f);
    EXPECT_FLOAT_EQ(rig.amplitudeGain, 0.2f);
    EXPECT_FLOAT_EQ(shake.shakeDuration, left);
    engine.time().timeScale = 1;
    Run(0.7f);
    EXPECT_FLOAT_EQ(rig.amplitudeGain, 0);
}

TEST_F(GameSceneTest, ASecondInstanceRemovesItsOwnObjectAndTakesNoPart) {
    NoWaves();
    CameraShake& shake = *CameraShake::Instance();
    // Must outlast the loop for the last check: four cases of one frame each use 0.08 s of its 0.6
    // s.
    shake.TriggerHeavyShake();
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> add;
        std::function<const void*()> registered;
    } cases[] = {
        {"CameraShake", [](SceneObject& o) { o.AddComponent<CameraShake>(); },
         [] { return CameraShake::Instance(); }},
        {"GameplayAudioManager", [](SceneObject& o) { o.AddComponent<GameplayAudioManager>(); },
         [] { return GameplayAudioManager::Instance(); }},
        {"LeaderboardUploader", [](SceneObject& o) { o.AddComponent<LeaderboardUploader>(); },
         [] { return LeaderboardUploader::Instance(); }},
        {"PowerupEventManager", [](SceneObject& o) { o.AddComponent<PowerupEventManager>(); },
         [] { return PowerupEventManager::Instance(); }},
    };
    for (const auto& c : cases) {
        const void* first = c.registered();
        ASSERT_NE(first, nullptr) << c.name;
        // Counts console lines of every level, not just errors, so anything the duplicate logs
        // fails the case.
        int errors = static_cast<int>(engine.console().Lines().size());
        // A Ref tests false once its object is destroyed, which a plain pointer could not tell.
        Ref<SceneObject> second(engine.CreateObject(std::string("Second") + c.name));
        c.add(*second);
        Frame();
        EXPECT_FALSE(second) << c.name << ": its object is gone";
        EXPECT_EQ(c.registered(), first) << c.name << ": the first stays registered";
        // The duplicate has no rig and no cloud: a start step of its own would say so.
        EXPECT_EQ(static_cast<int>(engine.console().Lines().size()), errors) << c.name;
    }
    EXPECT_FLOAT_EQ(One<VirtualCamera>().amplitudeGain, 0.2f) << "the shake runs on undisturbed";
}

// SetUp has already loaded the scene once, so the first uploader has logged its failed start. The
// log line serves as a counter: 2 after the reload would mean that another uploader initialised
// too.
TEST_F(GameSceneTest, TheSceneUploaderGivesWayToTheKeptOneWithoutInitialisingAgain) {
    const std::string line = "Failed to initialize VGS: Cloud services are not installed";
    EXPECT_EQ(Count(line), 1) << "the kept uploader's own start";
    engine.LoadScene("GameScene");
    Frame();
    Frame();
    EXPECT_EQ(Count(line), 1);
    EXPECT_EQ(engine.FindObjectsOfType<LeaderboardUploader>().size(), 1u);
}

}  // namespace
