// A small scene for the window tests: a canvas with controls at known places, and a world
// seen from above by a camera tagged "MainCamera".
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"

namespace WindowTest {

// Records the touch phases gameplay sees in Update, one entry per frame.
class TouchRecorder : public Engine::Component {
public:
    // The outer index is the frame and the inner list holds that frame's touches. A frame without
    // touches still adds an empty list, so tests can clear this and then read entry 0 as the next
    // frame run.
    std::vector<std::vector<Engine::Touch>> frames;
    void Update() override {
        frames.push_back(Engine::TouchInput::Of(gameObject().engine()).touches());
    }
};

// The pointers are filled by the constructor and are not owned here. Both click listeners capture
// this, so the scene must stay at one address for as long as a button can be clicked.
struct TestScene {
    // Canvas units (1080 x 1920 reference, top-left origin): centre x, centre y, w, h.
    static constexpr float kButtonX = 540, kButtonY = 1500, kButtonW = 400, kButtonH = 160;
    static constexpr Engine::Color kButtonColor{0.8f, 0.2f, 0.6f, 1};
    static constexpr Engine::Color kDisabledColor{0.2f, 0.8f, 0.2f, 1};
    static constexpr Engine::Color kRadialColor{0.0f, 0.8f, 0.8f, 1};
    static constexpr Engine::Color kEnemyColor{1.0f, 0.1f, 0.1f, 1};

    Engine::Button* button = nullptr;
    Engine::Button* disabled = nullptr;
    Engine::Text* label = nullptr;
    Engine::Slider* slider = nullptr;
    Engine::Image* radial = nullptr;
    Engine::InputField* input = nullptr;
    Engine::InputField* number = nullptr;
    Engine::Dropdown* dropdown = nullptr;
    Engine::Toggle* toggle = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::ShapeRenderer* enemy = nullptr;
    TouchRecorder* recorder = nullptr;
    // The play button adds 1 and the locked one 100, so a total shows which of them fired: 101
    // would mean one click on each.
    int clicks = 0;

    explicit TestScene(Engine::Engine& engine) {
        using namespace Engine;
        SceneObject& camObj = engine.CreateObject("Main Camera");
        camObj.SetTag("MainCamera");
        camObj.transform().SetPosition({0, 20, 0});
        camObj.transform().SetRotation(Quaternion::Euler(90, 0, 0));  // looking straight down
        camera = &camObj.AddComponent<Camera>();
        recorder = &camObj.AddComponent<TouchRecorder>();

        auto shape = [&](const char* name, Shape s, Vector3 pos, Vector3 size,
                         Color c) -> ShapeRenderer& {
            SceneObject& o = engine.CreateObject(name);
            o.transform().SetPosition(pos);
            auto& r = o.AddComponent<ShapeRenderer>();
            r.shape = s;
            r.size = size;
            r.color = c;
            return r;
        };
        shape("Ground", Shape::Plane, {0, 0, 0}, {40, 0, 60}, {0.2f, 0.35f, 0.2f, 1});
        ShapeRenderer& turret =
            shape("Turret", Shape::Box, {0, 0.5f, 0}, {2, 1, 2}, {0.3f, 0.4f, 0.9f, 1});
        // Breathing is set on a material of the turret's own. At frequency 2 a period lasts 0.5 s,
        // so frames of 0.125 s sample it a quarter period apart.
        turret.material = std::make_shared<Material>("Turret");
        turret.material->SetFloat("_BreathFrequency", 2);
        // Tests read pixels at this exact position as well as through the pointer, so moving the
        // enemy means changing them too.
        enemy = &shape("Enemy", Shape::Sphere, {-5, 0.5f, -4}, {2, 2, 2}, kEnemyColor);
        shape("Pickup", Shape::Capsule, {5, 0.5f, -4}, {1, 2, 1}, {1, 0.9f, 0.2f, 1});

        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        // Takes the centre, not the corner, of the control. Pass withImage as true wherever the
        // Image is fetched afterwards, since the result of GetComponent is dereferenced unchecked.
        auto control = [&](const char* name, float x, float y, float w, float h,
                           bool withImage = true) -> SceneObject& {
            SceneObject& o = engine.CreateObject(name, &canvas);
            o.AddComponent<RectTransform>().Place(x, y, w, h);
            if (withImage) o.AddComponent<Image>();
            return o;
        };
        // Spans 340 to 740 across and 1420 to 1580 down; in a 540 x 960 window the scale is 0.5,
        // which gives the pixel rectangle 170, 710, 200, 80.
        SceneObject& b = control("PlayButton", kButtonX, kButtonY, kButtonW, kButtonH);
        b.GetComponent<Image>()->color = kButtonColor;
        button = &b.AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        SceneObject& caption = engine.CreateObject("Text", &b);
        caption.AddComponent<RectTransform>().Stretch();
        caption.AddComponent<Text>().text = "Play";

        SceneObject& d = control("LockedButton", 540, 1750, 400, 120);
        d.GetComponent<Image>()->color = kDisabledColor;
        disabled = &d.AddComponent<Button>();
        disabled->interactable = false;
        disabled->onClick.AddListener([this] { clicks += 100; });

        // The corner is 540 - 500 = 40 and 120 - 60 = 60, the rectangle 40, 60, 1000, 120 that the
        // label tests scan for ink.
        SceneObject& l = control("Title", 540, 120, 1000, 120, false);
        label = &l.AddComponent<Text>();
        label->text = "Keepvale window test";
        label->fontSize = 64;
        label->color = {1, 1, 0.6f, 1};

        SceneObject& s = control("Volume", 540, 1300, 600, 60, false);
        slider = &s.AddComponent<Slider>();
        slider->SetValueWithoutNotify(0.25f);

        SceneObject& r = control("Timer", 200, 400, 240, 240);
        radial = r.GetComponent<Image>();
        radial->color = kRadialColor;
        radial->type = Image::Type::Filled;
        radial->fillMethod = Image::FillMethod::Radial360;
        // A quarter turn fills just the top-right quarter of the rectangle, whose corner is at 80,
        // 280.
        radial->fillAmount = 0.25f;

        SceneObject& in = control("Name", 540, 700, 700, 110);
        input = &in.AddComponent<InputField>();
        input->placeholder = "Wallet name";
        SceneObject& num = control("Code", 540, 860, 700, 110);
        number = &num.AddComponent<InputField>();
        number->contentType = InputField::ContentType::IntegerNumber;
        // Pasting "12x34567" leaves "123456": the letter is filtered out first, then the limit
        // cuts the 7.
        number->characterLimit = 6;

        // Open rows are 100 units tall like the control, so the third is centred at 400 + 3 * 100
        // = 700, on top of the Name field.
        SceneObject& dd = control("Answer", 800, 400, 360, 100);
        dropdown = &dd.AddComponent<Dropdown>();
        dropdown->AddOptions({"Good", "Fine", "Poor"});

        SceneObject& t = control("Remember", 540, 1050, 500, 90, false);
        toggle = &t.AddComponent<Toggle>();
    }
};

}  // namespace WindowTest
