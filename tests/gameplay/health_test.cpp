// The player's lives and shield in the scene: absorption, overflow, regeneration delay, the
// low-health pulse and the bars.
#include <vector>

#include "engine/ui/controls.h"
#include "game_scene_fixture.h"

using namespace Engine;

namespace {

// Both hits land with no frame between them, so the 3 s delay runs from one moment and the later
// checks count from there: 2.9 s is still inside it, 4.0 s is 1 s past it.
TEST_F(GameSceneTest, ShieldAbsorbsThenRegeneratesAfterItsDelay) {
    NoWaves();
    PlayerHealth& p = Health();
    auto* lives = At("Canvas_Game/HealthBar").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(lives->maxValue, 3) << "the lives bar is set at start";
    EXPECT_FLOAT_EQ(lives->value(), 3);
    p.DecreaseShieldDurability(1);
    EXPECT_EQ(p.currentShieldDurability, 99);
    EXPECT_EQ(p.currentLives, 3);
    p.DecreaseShieldDurability(20);
    EXPECT_EQ(p.currentShieldDurability, 79);
    Run(2.9f);
    EXPECT_EQ(p.currentShieldDurability, 79) << "no regeneration during the 3 s delay";
    // 79 plus 5 is 84; one point either side allows for the frame in which the delay ends and for
    // a fraction not yet paid out.
    Run(1.1f);  // 1 s after the delay: 5 points per second (fractions carried)
    EXPECT_GE(p.currentShieldDurability, 83);
    EXPECT_LE(p.currentShieldDurability, 85);
    Run(5.0f);
    EXPECT_GE(p.currentShieldDurability, 99);
    Run(2.0f);
    EXPECT_EQ(p.currentShieldDurability, 100) << "capped at the maximum";
    // One frame lasts 0.02 s, so the bound lets the countdown step past 0 by a single frame but
    // not go on falling during the seconds above.
    EXPECT_GT(p.ReduceShieldCooldown(), -0.021f) << "the delay stops counting down at 0";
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
    // Shorter than the 3 s delay, so the shield is still empty for the next hit and about 1 s is
    // left on the timer. The 3.0 read below can then only come from a restart.
    Run(2.0f);
    p.DecreaseShieldDurability(2);  // empty shield: the whole hit reaches lives
    EXPECT_EQ(p.currentLives, 2);
    EXPECT_FLOAT_EQ(p.shieldRegenTimer, 3.0f) << "even a hit that only reaches lives restarts it";
    p.DecreaseLives(1);
    EXPECT_FALSE(Game().isGameOver) << "one life left plays on";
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

TEST_F(GameSceneTest, AShieldHitPassesOnlyWhatTheShieldCannotTakeToLives) {
    NoWaves();
    PlayerHealth& p = Health();
    const char* line = "Player took damage, lives remaining: ";
    // A hit of 4 on 4 uses up the shield without touching lives, while 5 on 4 passes 1 on. A hit
    // of 0 on an empty shield costs nothing but still takes the path to lives and logs.
    struct Case {
        int shield, hit;
        int shieldAfter, livesLost;
        bool reachesLives;  // lives are touched (and the line logged) even when nothing is lost
    } cases[] = {
        {100, 1, 99, 0, false}, {4, 4, 0, 0, false}, {4, 5, 0, 1, true},
        {4, 10, 0, 6, true},    {0, 2, 0, 2, true},  {0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hit << " on " << c.shield);
        // Refilled for each case: the largest loss is 6, so lives never reach 0, after which hits
        // would no longer log.
        p.currentLives = 10;
        p.currentShieldDurability = c.shield;
        // Earlier cases logged the same text, so the search starts at the first line added by this
        // hit.
        int logged = static_cast<int>(engine.console().Lines().size());
        p.DecreaseShieldDurability(c.hit);
        EXPECT_EQ(p.currentShieldDurability, c.shieldAfter);
        EXPECT_EQ(p.currentLives, 10 - c.livesLost);
        bool reached = false;
        const auto& lines = engine.console().Lines();
        for (std::size_t i = static_cast<std::size_t>(logged); i < lines.size(); ++i)
            reached = reached || lines[i].text.rfind(line, 0) == 0;
        EXPECT_EQ(reached, c.reachesLives);
    }
}

TEST_F(GameSceneTest, ShieldRegainsWholePointsAtItsRateCarryingTheFractions) {
    NoWaves();
    PlayerHealth& p = Health();
    // A frame adds rate / 50 points: 25/s gives 0.5, so a whole point arrives every second frame;
    // 50/s gives 1 each frame; 150/s gives 3, of which the cap at 100 lets through 1.
    struct Case {
        float rate;  // points per second; frames are 1/50 s
        int shield;
        std::vector<int> afterEachFrame;
    } cases[] = {
        {25, 50, {50, 51, 51, 52}},
        {50, 50, {51, 52, 53}},
        {150, 99, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/s from " << c.shield);
        // With no delay left, regeneration starts in the first frame. The first case runs four
        // frames, a whole 2 points, so no half point is carried into the next.
        p.shieldRegenTimer = 0;
        p.shieldRegenRate = c.rate;
        p.currentShieldDurability = c.shield;
        for (int expected : c.afterEachFrame) {
            Frame();
            EXPECT_EQ(p.currentShieldDurability, expected);
        }
    }
}

TEST_F(GameSceneTest, ControlsRestoreTheShieldToFullAndTheDelayToItsStartValue) {
    NoWaves();
    PlayerHealth& p = Health();
    p.currentShieldDurability = 10;
    p.RestoreShieldToFull();
    EXPECT_EQ(p.currentShieldDurability, 100);
    EXPECT_FLOAT_EQ(At("Canvas_Game/ShieldBar").GetComponent<Slider>()->value(), 100);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Info, "Shield restored to full durability."));
    // Differs from the start value of 3 so that the reset shows. This is the length of the delay,
    // not the running shieldRegenTimer.
    p.shieldRegenCooldown = 7;
    p.ResetShieldCooldown();
    EXPECT_FLOAT_EQ(p.shieldRegenCooldown, 3.0f);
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
    // Adds 12 to 75. Rounding the sum 87.5 to even would give 88, so 87 shows that the gain is
    // rounded before it is added. Of the 10 s reduction only the 1 s left on the timer can be
    // used.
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

// The ties tell the rounding rule apart: 12.5 goes down to 12 and 37.5 up to 38, where rounding
// half up would give 13 and truncation 37. A percentage of 0.1 gains nothing but is still logged.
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
        // Starting from 0 makes the durability in the log equal to the gain, as the percentage is
        // taken of the maximum of 100.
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
