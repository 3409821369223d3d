// The retained UI model: controls hold state and raise events; the window front end draws
// them and feeds clicks and keys back; tests and the headless runner click and type through
// the same entry points (Click, SetText, SetIsOn, SetValue, Select).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace Engine {

class RectTransform;

// Root of a UI tree. Controls draw and receive input only under an active canvas.
class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    Vector2 referenceSize{kReferenceWidth, kReferenceHeight};
    int sortingOrder = 0;  // higher draws on top
    bool isRootCanvas = true;
};

// Fades and gates a subtree: the effective alpha is the product of enclosing groups.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Anything drawn: a colour and whether it catches pointer hits.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
};

enum class TextAlignment { Left, Center, Right };

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 36;
    TextAlignment alignment = TextAlignment::Center;
    Text() { raycastTarget = false; }
    void SetText(std::string t) { text = std::move(t); }
};

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    std::string sprite;  // sprite name; empty draws a plain coloured box
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1 for filled images
};

// Base of controls a player can use; `interactable` is the "usable" flag.
class Selectable : public Component {
public:
    bool interactable = true;
    // True when the control is active, enabled, interactable and no enclosing canvas group
    // blocks interaction.
    bool IsInteractable() const;
};

class Button : public Selectable {
public:
    UIEvent<> onClick;
    // A player's click: raises onClick when the button can be used. Returns whether it did.
    bool Click();
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    UIEvent<bool> onValueChanged;
    Ref<ToggleGroup> group;
    bool isOn() const { return isOn_; }
    // Changes the value and raises onValueChanged when it changed (switching the group's
    // other toggles off).
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    // A player's click: flips the toggle (a toggle in a group without switch-off stays on).
    bool Click();
    void SetGroup(ToggleGroup* g);
    void OnDestroy() override;

private:
    bool isOn_ = false;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    std::vector<Toggle*> toggles() const;
    bool AnyTogglesOn() const;
    void NotifyToggleOn(Toggle& t);

private:
    friend class Toggle;
    std::vector<Ref<Toggle>> members_;
};

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;
    float value() const { return value_; }
    // Clamps (and rounds for whole numbers); raises onValueChanged when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v) { value_ = Clamp(v); }
    float normalizedValue() const {
        return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
    }

private:
    float Clamp(float v) const;
    float value_ = 0;
};

class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password, EmailAddress, IntegerNumber, Alphanumeric };
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // characters (code points); 0: no limit
    std::string placeholder;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;
    const std::string& text() const { return text_; }
    // Sets the text; raises onValueChanged when it changed.
    void SetText(std::string t);
    void SetTextWithoutNotify(std::string t) { text_ = std::move(t); }
    // What the field shows: the text, or one '*' per character in password mode.
    std::string DisplayText() const;
    // Refreshes the displayed text after a content-type change.
    void ForceLabelUpdate() { ++labelVersion_; }
    int labelVersion() const { return labelVersion_; }
    bool isFocused = false;

private:
    std::string text_;
    int labelVersion_ = 0;
};

class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::string image;
    };
    std::vector<OptionData> options;
    Ref<Text> captionText;
    UIEvent<int> onValueChanged;
    int value() const { return value_; }
    // Selects an option (clamped to the list); raises onValueChanged when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void ClearOptions() {
        options.clear();
        value_ = 0;
    }
    void AddOptions(const std::vector<std::string>& texts);
    // Writes the selected option's text into the caption.
    void RefreshShownValue();
    bool expanded = false;  // the option list is open (front end)

private:
    int value_ = 0;
};

}  // namespace Engine
