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
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}}));

    Slider& s = Control<Slider>("S", 500, 500);
    s.minValue = 0.0001f;
    s.maxValue = 1;
    float seen = -1;
    s.onValueChanged.AddListener([&](float v) { seen = v; });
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
    EXPECT_EQ(in.DisplayText(), "********");
    struct LimitCase {
        int limit;
        const char* text;
        const char* kept;
    };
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
    d.SetValue(9);
    EXPECT_EQ(d.value(), 1);
}

TEST_F(UITest, TweenMovesLocalPositionWithEasing) {
    SceneObject& o = engine.CreateObject("Page", &canvas);
    Tweener::Of(engine).MoveLocal(o, {100, 0, 0}, 1.0f, Ease::Linear);
    engine.Advance(0.5f, 0.05f);
    EXPECT_NEAR(o.transform().localPosition().x, 50, 1.0);
    engine.Advance(0.6f, 0.05f);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 100);
    EXPECT_EQ(Tweener::Of(engine).activeCount(), 0);
    EXPECT_EQ(EaseFromName("OutCubic"), Ease::OutCubic);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 1), 1);
}
