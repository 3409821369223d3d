/*
 * Checks UI controls, pointer hit testing and position tweens against a real engine with one
 * canvas. Control tests change a value or click, then compare the control's state with what its
 * listeners received. Hit tests go through an event system that looks up the control under a
 * point. Tween tests start a move, step time by hand and read the object's local position; the
 * curves behind the moves are also checked on their own, without an engine.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

using namespace Engine;

namespace {
class UITest : public ::testing::Test {
protected:
    Engine::Engine engine;
    SceneObject& canvas = MakeCanvas();
    SceneObject& MakeCanvas() {
        SceneObject& c = engine.CreateObject("Canvas");
        c.AddComponent<Canvas>();
        c.AddComponent<RectTransform>().Stretch();
        return c;
    }
    template <class T>
    T& Control(const char* name, float x, float y, float w = 200, float h = 100) {
        SceneObject& o = engine.CreateObject(name, &canvas);
        o.AddComponent<RectTransform>().Place(x, y, w, h);
        o.AddComponent<Image>();
        return o.AddComponent<T>();
    }
};
}  // namespace

TEST_F(UITest, ButtonHonoursUsableFlagAndCountsSceneBindings) {
    Button& b = Control<Button>("B", 540, 960);
    int code = 0, data = 0;
    b.onClick.AddListener([&] { ++code; });
    b.onClick.AddPersistentListener("Menu.Open", [&] { ++data; });
    EXPECT_EQ(b.onClick.GetPersistentEventCount(), 1);
    EXPECT_TRUE(b.Click());
    b.interactable = false;
    EXPECT_FALSE(b.Click());
    b.interactable = true;
    // By now one click has got through, the one while not interactable having been refused.
    // Removing the listeners leaves only the persistent one, so the last click gives code 1 and
    // data 2.
    b.onClick.RemoveAllListeners();
    b.Click();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(data, 2) << "scene-data bindings survive RemoveAllListeners";
}

TEST_F(UITest, HitTestingFollowsRectanglesCanvasGroupsAndActivity) {
    Button& b = Control<Button>("B", 540, 960, 200, 100);
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    EventSystem es(engine);
    EXPECT_EQ(es.ClickAt({540, 960}), &b);
    // The point is 160 away from x 540 while half the width is 100, so it misses the button.
    EXPECT_EQ(es.ClickAt({700, 960}), nullptr);
    auto& group = canvas.AddComponent<CanvasGroup>();
    group.interactable = false;
    es.ClickAt({540, 960});
    EXPECT_EQ(clicks, 1);
    group.interactable = true;
    b.gameObject().SetActive(false);
    EXPECT_EQ(es.ClickAt({540, 960}), nullptr);
    b.gameObject().SetActive(true);
    // Screen with origin bottom-left, same size as the canvas.
    auto& touches = TouchInput::Of(engine);
    // The 3 is the touch id that the pointer query below asks about; id 4 was never fed, so it is
    // over nothing.
    touches.Feed({3, {540, 1920 - 960}, TouchPhase::Began});
    EXPECT_TRUE(es.IsPointerOverGameObject(3));
    EXPECT_FALSE(es.IsPointerOverGameObject(4));

    // A slider whose own object has no rectangle, hit through its child's: nothing moves.
    SceneObject& bare = engine.CreateObject("Bare", &canvas);
    Slider& slider = bare.AddComponent<Slider>();
    SceneObject& fill = engine.CreateObject("Fill", &bare);
    fill.AddComponent<RectTransform>().Place(540, 200, 400, 50);
    fill.AddComponent<Image>();
    EXPECT_EQ(es.ClickAt({600, 200}), &slider);
    EXPECT_FLOAT_EQ(slider.value(), 0);
}

TEST_F(UITest, ToggleGroupSliderInputAndDropdownSemantics) {
    auto& groupObj = engine.CreateObject("Group", &canvas);
    ToggleGroup& g = groupObj.AddComponent<ToggleGroup>();
    Toggle& t1 = Control<Toggle>("T1", 100, 100);
    Toggle& t2 = Control<Toggle>("T2", 100, 300);
    t1.SetGroup(&g);
    t2.SetGroup(&g);
    std::vector<std::pair<int, bool>> changes;
    t1.onValueChanged.AddListener([&](bool v) { changes.push_back({1, v}); });
    t2.onValueChanged.AddListener([&](bool v) { changes.push_back({2, v}); });
    t1.SetIsOn(true);
    t2.SetIsOn(true);
    EXPECT_FALSE(t1.isOn());
    t2.SetIsOn(false);
    EXPECT_TRUE(t2.isOn()) << "a group without switch-off keeps one toggle on";
    // Turning t2 on first turns t1 off, so t1's event comes before t2's. The refused switch-off of
    // t2 adds no fourth entry.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}}));

    Slider& s = Control<Slider>("S", 500, 500);
    s.minValue = 0.0001f;
    s.maxValue = 1;
    float seen = -1;
    s.onValueChanged.AddListener([&](float v) { seen = v; });
    // Out-of-range values are clamped: 5 becomes the maximum 1 and -3 the minimum 0.0001.
    s.SetValue(5);
    EXPECT_FLOAT_EQ(seen, 1.0f);
    s.SetValue(-3);
    EXPECT_FLOAT_EQ(s.value(), 0.0001f);

    InputField& in = Control<InputField>("I", 500, 800);
    int raised = 0;
    in.onValueChanged.AddListener([&](const std::string&) { ++raised; });
    in.SetText("pässword");
    in.SetText("pässword");
    EXPECT_EQ(raised, 1);
    in.contentType = InputField::ContentType::Password;
    // Eight characters give eight stars, although the UTF-8 form takes nine bytes. The second
    // SetText above raised nothing, as the text was the same.
    EXPECT_EQ(in.DisplayText(), "********");
    struct LimitCase {
        int limit;
        const char* text;
        const char* kept;
    };
    // A limit of 1 keeps all three UTF-8 bytes of €, and 0 means no limit. The field is still a
    // password field, but text() returns the real text.
    for (LimitCase c :
         {LimitCase{3, "abcdef", "abc"}, LimitCase{2, "äöü", "äö"}, LimitCase{1, "€uro", "€"},
          LimitCase{4, "ab", "ab"}, LimitCase{0, "äöü", "äöü"}}) {
        SCOPED_TRACE(c.text);
        in.characterLimit = c.limit;
        in.SetText(c.text);
        EXPECT_EQ(in.text(), c.kept) << "the limit counts characters, never half a character";
    }

    Dropdown& d = Control<Dropdown>("D", 500, 1200);
    auto& cap = engine.CreateObject("Caption", &d.gameObject()).AddComponent<Text>();
    d.captionText = &cap;
    d.AddOptions({"alice", "bob"});
    int picked = -1;
    d.onValueChanged.AddListener([&](int v) { picked = v; });
    d.SetValue(1);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(cap.text, "bob");
    // Two options make 1 the highest index, so 9 is out of range and the value ends up at 1.
    d.SetValue(9);
    EXPECT_EQ(d.value(), 1);
}

TEST_F(UITest, TweenMovesLocalPositionWithEasing) {
    SceneObject& o = engine.CreateObject("Page", &canvas);
    Tweener::Of(engine).MoveLocal(o, {100, 0, 0}, 1.0f, Ease::Linear);
    engine.Advance(0.5f, 0.05f);
    EXPECT_NEAR(o.transform().localPosition().x, 50, 1.0);
    // Takes the total to 1.1 s, past the 1 s duration, so the end position is exact even though
    // the halfway check allows a tolerance.
    engine.Advance(0.6f, 0.05f);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 100);
    EXPECT_EQ(Tweener::Of(engine).activeCount(), 0);
    EXPECT_EQ(EaseFromName("OutCubic"), Ease::OutCubic);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 1), 1);
}

// Each curve by its name, at a quarter, half and three quarters of the way; every curve starts
// at 0 and ends at 1, and a fraction outside [0, 1] counts as the nearer end.
TEST(Easing, CurvesByNameAndTheirValues) {
    struct Curve {
        const char* name;
        Ease ease;
        float quarter, half, threeQuarters;
    };
    // The values follow from the curve formulas: InOutCubic at a quarter is 4 * 0.25 * 0.25 * 0.25
    // = 0.0625, and three quarters mirrors it as 1 - 0.0625 = 0.9375.
    const Curve curves[] = {
        {"Linear", Ease::Linear, 0.25f, 0.5f, 0.75f},
        {"InQuad", Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
        {"OutQuad", Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
        {"InOutQuad", Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
        {"InCubic", Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
        {"OutCubic", Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
        {"InOutCubic", Ease::InOutCubic, 0.0625f, 0.5f, 0.9375f},
        {"OutBack", Ease::OutBack, 0.817410f, 1.087698f, 1.064137f},  // overshoots, then settles
        {"InOutSine", Ease::InOutSine, 0.146447f, 0.5f, 0.853553f},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseFromName(c.name), c.ease);
        EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.quarter, 1e-5);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.half, 1e-5);
        EXPECT_NEAR(Evaluate(c.ease, 0.75f), c.threeQuarters, 1e-5);
        EXPECT_NEAR(Evaluate(c.ease, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(c.ease, 1), 1, 1e-6);
        EXPECT_NEAR(Evaluate(c.ease, -0.5f), 0, 1e-6);
        EXPECT_NEAR(Evaluate(c.ease, 1.5f), 1, 1e-6);
    }
    // Lookup is exact: a different letter case or a trailing space makes an unknown name, and
    // unknown names give Linear.
    for (const char* unknown : {"", "Bounce", "outCubic", "OutCubic "}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(EaseFromName(unknown), Ease::Linear);
    }
}

// A move follows its curve and ends on the frame its duration is reached: from then on it no
// longer writes the position. A move of no duration lands at once.
TEST_F(UITest, TweenEndsWhenItsDurationIsReached) {
    SceneObject& o = engine.CreateObject("Page", &canvas);
    o.transform().SetLocalPosition({10, 20, 0});
    Tweener& tweens = Tweener::Of(engine);
    tweens.MoveLocal(o, {50, -20, 4}, 0.5f, Ease::OutQuad);
    engine.Advance(0.25f, 0.125f);  // half the time: OutQuad is three quarters of the way
    // Start plus three quarters of the distance: x is 10 + 0.75 * 40 = 40, y is 20 - 0.75 * 40 =
    // -10, z is 0.75 * 4 = 3.
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 40);
    EXPECT_FLOAT_EQ(o.transform().localPosition().y, -10);
    EXPECT_FLOAT_EQ(o.transform().localPosition().z, 3);
    // 0.125 is exact in binary, so four steps sum to exactly 0.5 and the move ends on this frame,
    // not one later.
    engine.Advance(0.25f, 0.125f);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 50);
    EXPECT_EQ(tweens.activeCount(), 0) << "ended on the frame that reached its duration";
    // Moves the object away from the target, so that a tween still writing would be caught.
    o.transform().SetLocalPosition({0, 0, 0});
    engine.Tick(0.125f);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 0) << "an ended move writes nothing more";

    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        tweens.MoveLocal(o, {7, 8, 9}, duration, Ease::Linear);
        EXPECT_FLOAT_EQ(o.transform().localPosition().x, 7);
        EXPECT_FLOAT_EQ(o.transform().localPosition().z, 9);
        EXPECT_EQ(tweens.activeCount(), 0);
        // Without this the second pass would start at the target and succeed even if nothing was
        // written.
        o.transform().SetLocalPosition({0, 0, 0});
    }

    // A move whose object is destroyed ends with it.
    SceneObject& gone = engine.CreateObject("Gone", &canvas);
    tweens.MoveLocal(gone, {100, 0, 0}, 1.0f, Ease::Linear);
    engine.Destroy(gone);  // at the end of this frame
    engine.Tick(0.125f);
    // The object is destroyed when the first tick ends; by the end of the second its tween is gone
    // too.
    engine.Tick(0.125f);
    EXPECT_EQ(tweens.activeCount(), 0);
}

// A tweener made for an engine that runs on after it is gone leaves no hook behind.
TEST_F(UITest, ATweenerGoneBeforeItsEngineLeavesNoHook) {
    SceneObject& o = engine.CreateObject("Page", &canvas);
    {
        Tweener own(engine);
        own.MoveLocal(o, {100, 0, 0}, 1.0f, Ease::Linear);
        engine.Tick(0.25f);
        EXPECT_NEAR(o.transform().localPosition().x, 25, 1e-3);
    }
    // These ticks add a full second, enough to carry the object to 100 if a hook of the destroyed
    // tweener still ran.
    for (int i = 0; i < 4; ++i) engine.Tick(0.25f);
    EXPECT_NEAR(o.transform().localPosition().x, 25, 1e-3);
}
