// Building blocks of the wallet hub's screens: panels, buttons, text fields, toggles and the
// dropdown, each placed with RectTransform::Place in the 1080 x 1920 canvas, and a small grid
// that lays out the recovery phrase's word tiles. Used only by the "Corvanel" builders.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "scenes/registry.h"

namespace Scenes::Corvanel {

inline constexpr Engine::Color kButtonColor{0.18f, 0.36f, 0.62f, 1};
inline constexpr Engine::Color kFieldColor{0.12f, 0.13f, 0.17f, 1};

// A full-canvas panel (children are placed in canvas coordinates).
inline Engine::SceneObject& MakePanel(Engine::Engine& engine, Engine::SceneObject& parent,
                                      std::string name, bool active = true) {
    Engine::SceneObject& panel = engine.CreateObject(std::move(name), &parent);
    panel.AddComponent<Engine::RectTransform>().Stretch();
    panel.SetActive(active);
    return panel;
}

inline Engine::Button& MakeButton(Engine::Engine& engine, Engine::SceneObject& parent,
                                  std::string name, std::string label, float x, float y,
                                  float w = 700, float h = 120) {
    Engine::SceneObject& obj = engine.CreateObject(std::move(name), &parent);
    obj.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
    obj.AddComponent<Engine::Image>().color = kButtonColor;
    auto& button = obj.AddComponent<Engine::Button>();
    Engine::SceneObject& text = engine.CreateObject("Label", &obj);
    text.AddComponent<Engine::RectTransform>().Stretch();
    auto& t = text.AddComponent<Engine::Text>();
    t.text = std::move(label);
    t.fontSize = 44;
    return button;
}

// Binds a click to an operation of a component, as scene data does.
inline void Bind(Engine::Button& button, std::string operation, std::function<void()> fn) {
    button.onClick.AddPersistentListener(std::move(operation), std::move(fn));
}

inline Engine::InputField& MakeField(Engine::Engine& engine, Engine::SceneObject& parent,
                                     std::string name, std::string placeholder, float x, float y,
                                     float w = 800, float h = 100, bool password = false) {
    Engine::SceneObject& obj = engine.CreateObject(std::move(name), &parent);
    obj.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
    obj.AddComponent<Engine::Image>().color = kFieldColor;
    auto& field = obj.AddComponent<Engine::InputField>();
    field.placeholder = std::move(placeholder);
    if (password) field.contentType = Engine::InputField::ContentType::Password;
    return field;
}

inline Engine::Text& MakeText(Engine::Engine& engine, Engine::SceneObject& parent, std::string name,
                              std::string text, float x, float y, float w = 1000, float h = 80,
                              float fontSize = 36) {
    return *MakeLabel(engine, parent, std::move(name), std::move(text), x, y, w, h, fontSize)
                .GetComponent<Engine::Text>();
}

inline Engine::Toggle& MakeToggle(Engine::Engine& engine, Engine::SceneObject& parent,
                                  std::string name, std::string label, float x, float y,
                                  float w = 800, float h = 90) {
    Engine::SceneObject& obj = engine.CreateObject(std::move(name), &parent);
    obj.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
    auto& toggle = obj.AddComponent<Engine::Toggle>();
    MakeLabel(engine, obj, "Label", std::move(label), w / 2, h / 2, w, h, 36);
    return toggle;
}

inline Engine::Dropdown& MakeDropdown(Engine::Engine& engine, Engine::SceneObject& parent,
                                      std::string name, float x, float y, float w = 800,
                                      float h = 110) {
    Engine::SceneObject& obj = engine.CreateObject(std::move(name), &parent);
    obj.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
    obj.AddComponent<Engine::Image>().color = kFieldColor;
    auto& dropdown = obj.AddComponent<Engine::Dropdown>();
    dropdown.captionText =
        MakeLabel(engine, obj, "Caption", "", w / 2, h / 2, w, h, 40).GetComponent<Engine::Text>();
    return dropdown;
}

// Lays out its children as a grid of equal cells, in child order, row by row.
class WordGrid : public Engine::Component {
public:
    int columns = 3;
    float cellWidth = 320;
    float cellHeight = 110;
    float spacing = 16;

    void LateUpdate() override {
        const auto& children = transform().children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto* rt = children[i]->GetComponent<Engine::RectTransform>();
            if (!rt) continue;
            const auto col = static_cast<float>(static_cast<int>(i) % columns);
            const auto row = static_cast<float>(static_cast<int>(i) / columns);
            rt->Place(cellWidth / 2 + col * (cellWidth + spacing),
                      cellHeight / 2 + row * (cellHeight + spacing), cellWidth, cellHeight);
        }
    }
};

// The password panel of both wallet screens, hidden: heading, password and confirmation
// fields, the rule notice and Continue; with `eyes`, a show/hide button beside each field
// (the fields then make room for it).
struct PasswordPanel {
    Engine::SceneObject& panel;
    Engine::InputField& password;
    Engine::InputField& confirm;
    Engine::Text& notice;
    Engine::Button& proceed;
    Engine::Button* eye = nullptr;
    Engine::Button* confirmEye = nullptr;
};
inline PasswordPanel MakePasswordPanel(Engine::Engine& engine, Engine::SceneObject& screen,
                                       std::string name, bool eyes) {
    Engine::SceneObject& panel = MakePanel(engine, screen, std::move(name), false);
    MakeText(engine, panel, "Heading", "Choose a password", 540, 200, 1000, 100, 48);
    const float x = eyes ? 470 : 540;
    const float w = eyes ? 760 : 800;
    auto eyeAt = [&](const char* eyeName, float y) {
        return eyes ? &MakeButton(engine, panel, eyeName, "", 940, y, 120, 100) : nullptr;
    };
    Engine::InputField& password =
        MakeField(engine, panel, "PasswordField", "Password", x, 400, w, 100, true);
    Engine::Button* eye = eyeAt("PasswordEyeButton", 400);
    Engine::InputField& confirm =
        MakeField(engine, panel, "ConfirmPasswordField", "Confirm password", x, 560, w, 100, true);
    Engine::Button* confirmEye = eyeAt("ConfirmEyeButton", 560);
    Engine::Text& notice = MakeText(engine, panel, "PasswordNotice", "", 540, 720, 1000, 160, 28);
    Engine::Button& proceed = MakeButton(engine, panel, "ContinueButton", "Continue", 540, 900);
    return {panel, password, confirm, notice, proceed, eye, confirmEye};
}

// The start of both screens' verification panel, hidden: heading, code field and Verify Code.
// Each screen adds its own buttons below.
struct CodePanel {
    Engine::SceneObject& panel;
    Engine::InputField& code;
    Engine::Button& verify;
};
inline CodePanel MakeCodePanel(Engine::Engine& engine, Engine::SceneObject& screen,
                               std::string name) {
    Engine::SceneObject& panel = MakePanel(engine, screen, std::move(name), false);
    MakeText(engine, panel, "Heading", "Enter the code we e-mailed you", 540, 200, 1000, 100, 48);
    Engine::InputField& code = MakeField(engine, panel, "CodeField", "Verification code", 540, 400);
    Engine::Button& verify = MakeButton(engine, panel, "VerifyCodeButton", "Verify Code", 540, 560);
    return {panel, code, verify};
}

// Hands the two panels' controls to a wallet screen component (the create and import screens
// name them alike).
template <class Screen>
void WirePasswordAndCode(Screen& screen, const PasswordPanel& password, const CodePanel& code) {
    screen.passwordField = &password.password;
    screen.confirmPasswordField = &password.confirm;
    screen.passwordValidationText = &password.notice;
    screen.verificationScreen = &code.panel;
    screen.verificationCodeField = &code.code;
    screen.verifyCodeButton = &code.verify;
}

// Each builds its screen under `canvas`, hidden, with a back button to `hub`, and returns it.
Engine::SceneObject& BuildCreateWalletScreen(Engine::Engine& engine, Engine::SceneObject& canvas,
                                             Engine::SceneObject& hub);
Engine::SceneObject& BuildImportWalletScreen(Engine::Engine& engine, Engine::SceneObject& canvas,
                                             Engine::SceneObject& hub);
Engine::SceneObject& BuildDashboard(Engine::Engine& engine, Engine::SceneObject& canvas,
                                    Engine::SceneObject& hub);

// A binding that calls an operation of `component` while it lives.
template <class C>
std::function<void()> Op(C& component, void (C::*method)()) {
    return [c = Engine::Ref<C>(component), method] {
        if (C* p = c.get()) (p->*method)();
    };
}

// Shows `to` and hides `from` (a back or open button).
inline std::function<void()> Switch(Engine::SceneObject& from, Engine::SceneObject& to) {
    return [f = Engine::Ref<Engine::SceneObject>(from), t = Engine::Ref<Engine::SceneObject>(to)] {
        if (f) f->SetActive(false);
        if (t) t->SetActive(true);
    };
}

}  // namespace Scenes::Corvanel
