// The player's lives and shield in the scene: absorption, overflow, regeneration delay, the
// low-health pulse and the bars.
#include "engine/ui/controls.h"
#include "game_scene_fixture.h"

using namespace Engine;

namespace {

TEST_F(GameSceneTest, ShieldAbsorbsThenRegeneratesAfterItsDelay) {
    NoWaves();
    PlayerHealth& p = Health();
    p.DecreaseShieldDurability(1);
    EXPECT_EQ(p.currentShieldDurability, 99);
    EXPECT_EQ(p.currentLives, 3);
    p.DecreaseShieldDurability(20);
    EXPECT_EQ(p.currentShieldDurability, 79);
    Run(2.9f);
    EXPECT_EQ(p.currentShieldDurability, 79) << "no regeneration during the 3 s delay";
    Run(1.1f);  // 1 s after the delay: 5 points per second (fractions carried)
    EXPECT_GE(p.currentShieldDurability, 83);
    EXPECT_LE(p.currentShieldDurability, 85);
    Run(5.0f);
    EXPECT_GE(p.currentShieldDurability, 99);
    Run(2.0f);
    EXPECT_EQ(p.currentShieldDurability, 100) << "capped at the maximum";
    auto* bar = At("Canvas_Game/ShieldBar").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(bar->maxValue, 100);
    EXPECT_FLOAT_EQ(bar->value(), 100);
}

TEST_F(GameSceneTest, OverflowTakesLivesEmptyShieldTakesAllAndEveryHitRestartsTheDelay) {
    NoWaves();
    PlayerHealth& p = Health();
    p.currentShieldDurability = 4;
    p.maxLives = 10;
    p.currentLives = 10;
    p.DecreaseShieldDurability(10);
    EXPECT_EQ(p.currentShieldDurability, 0);
    EXPECT_EQ(p.currentLives, 4) << "6 of the 10 passed through";
    Run(2.0f);
    p.DecreaseShieldDurability(2);  // empty shield: the whole hit reaches lives
    EXPECT_EQ(p.currentLives, 2);
    EXPECT_FLOAT_EQ(p.shieldRegenTimer, 3.0f) << "even a hit that only reaches lives restarts it";
    p.DecreaseLives(1);
    EXPECT_FLOAT_EQ(p.lowHealthMaterial->GetFloat("_BreathFrequency"), 2.0f);
    EXPECT_EQ(Count("Player took damage, lives remaining: 1"), 1);
    auto* bar = At("Canvas_Game/HealthBar").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(bar->value(), 1);
    p.DecreaseShieldDurability(5);
    EXPECT_EQ(p.currentLives, 0);
    EXPECT_TRUE(Game().isGameOver);
    EXPECT_FLOAT_EQ(p.lowHealthMaterial->GetFloat("_BreathFrequency"), 0.0f);
    int lines = Count("Player took damage, lives remaining: 0");
    p.DecreaseLives(1);
    EXPECT_EQ(Count("Player took damage, lives remaining: 0"), lines) << "nothing after the end";
}

TEST_F(GameSceneTest, ShieldEffectsCapTheShieldAndShortenTheDelay) {
    NoWaves();
    PlayerHealth& p = Health();
    const auto& fx = Assets().effects;
    p.currentShieldDurability = 90;
    fx.at("HealthBuff")->Apply(p.gameObject());  // +30, capped
    EXPECT_EQ(p.currentShieldDurability, 100);
    p.DecreaseShieldDurability(50);
    fx.at("CooldownReductionBuff")->Apply(p.gameObject());  // 2 s off the delay, +25% of 100
    EXPECT_FLOAT_EQ(p.shieldRegenTimer, 1.0f);
    EXPECT_EQ(p.currentShieldDurability, 75);
    EXPECT_TRUE(engine.console().Contains("Shield restored by 25%. Current shield durability: 75"));
    CooldownReductionBuff half;
    half.shieldRegenPercentage = 12.5f;
    half.amount = 10;
    half.Apply(p.gameObject());
    EXPECT_EQ(p.currentShieldDurability, 87) << "12.5 rounds to the even 12";
    EXPECT_FLOAT_EQ(p.shieldRegenTimer, 0.0f) << "never below 0";
    // Applied to the turret's object, the shield effects do nothing (one warns).
    fx.at("CooldownReductionBuff")->Apply(Tower().gameObject());
    EXPECT_EQ(Count("Target does not have a PlayerHealth component."), 1);
}

}  // namespace

namespace {

TEST_F(GameSceneTest, CooldownBuffRoundsItsGainHalfToEvenAndLogsThePercentageAsAFloat) {
    NoWaves();
    PlayerHealth& p = Health();
    struct Case {
        float percentage;
        int gain;
        const char* shown;  // shortest text that reads back as the same float
    } cases[] = {
        {12.5f, 12, "12.5"},           {25.0f, 25, "25"}, {37.5f, 38, "37.5"}, {0.1f, 0, "0.1"},
        {33.333332f, 33, "33.333332"}, {1.5f, 2, "1.5"},
    };
    for (const auto& c : cases) {
        p.currentShieldDurability = 0;
        CooldownReductionBuff buff;
        buff.shieldRegenPercentage = c.percentage;
        buff.Apply(p.gameObject());
        EXPECT_EQ(p.currentShieldDurability, c.gain) << c.shown;
        EXPECT_TRUE(engine.console().Contains(
            LogLevel::Info, std::string("Shield restored by ") + c.shown +
                                "%. Current shield durability: " + std::to_string(c.gain)))
            << c.shown;
    }
}

}  // namespace
