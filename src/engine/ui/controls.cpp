/*
 * State changes of the UI controls and the events they raise. The notifying setters share one
 * order: bring the value into range, return if nothing changed, store it, then raise the event
 * through CallHook, so a handler already reads the new value. Click on a button or toggle checks
 * IsInteractable first, while the setters do not, so code can change a disabled control. Toggles
 * and their group refer to each other, and switching one on switches the others off.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/hook_call.h"
#include "engine/core/scene_object.h"

namespace Engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the control's own object, so a CanvasGroup beside it counts too, and one
    // blocking group at any height is enough.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    CallHook(this, "onClick", [this] { onClick.Invoke(); });
    return true;
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    if (!on && group && !group->allowSwitchOff) {
        // A group that may not be empty keeps its last toggle on.
        bool otherOn = false;
        for (Toggle* t : group->toggles())
            if (t != this && t->isOn_) otherOn = true;
        if (!otherOn) return;
    }
    isOn_ = on;
    // isOn_ is already set here, so a handler of another toggle that calls SetIsOn(true) on this
    // one returns at once. The others' events come before this toggle's own.
    if (on && group) group->NotifyToggleOn(*this);
    CallHook(this, "onValueChanged", [this, on] { onValueChanged.Invoke(on); });
}

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    SetIsOn(!isOn_);
    // True means the click was accepted, even if the group's rule kept the toggle on.
    return true;
}

// Leaves the old group before joining the new one. A toggle that joins while on switches the new
// group's others off, but raises no event of its own.
void Toggle::SetGroup(ToggleGroup* g) {
    if (group) std::erase_if(group->members_, [this](const Ref<Toggle>& r) { return r.get() == this; });
    group = g;
    if (g) {
        g->members_.emplace_back(this);
        if (isOn_) g->NotifyToggleOn(*this);
    }
}

void Toggle::OnDestroy() {
    if (group) std::erase_if(group->members_, [this](const Ref<Toggle>& r) { return r.get() == this; });
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& r : members_)
        if (r) out.push_back(r.get());
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : members_)
        if (r && r->isOn()) return true;
    return false;
}

void ToggleGroup::NotifyToggleOn(Toggle& on) {
    // toggles() returns a separate list, so a handler that changes the membership does not disturb
    // this loop.
    for (Toggle* t : toggles())
        if (t != &on && t->isOn()) {
            t->SetIsOnWithoutNotify(false);
            CallHook(t, "onValueChanged", [t] { t->onValueChanged.Invoke(false); });
        }
}

float Slider::Clamp(float v) const {
    // std::clamp requires lo <= hi, so swapped limits are put in order first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    float nv = Clamp(v);
    // Compared after clamping: with a maximum of 1 and a value of 1, setting 5 raises nothing.
    if (nv == value_) return;
    value_ = nv;
    CallHook(this, "onValueChanged", [this] { onValueChanged.Invoke(value_); });
}

void InputField::SetText(std::string t) {
    if (characterLimit > 0) {
        // The limit counts characters (code points); a cut never splits a UTF-8 sequence.
        int chars = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
            // With a limit of 2, "aéb" is cut at byte 3, where the third character starts, leaving
            // "aé".
            if (chars++ == characterLimit) {
                t.resize(i);
                break;
            }
        }
    }
    // Compared after the cut, so typing past a full limit raises no event.
    if (t == text_) return;
    text_ = std::move(t);
    CallHook(this, "onValueChanged", [this] { onValueChanged.Invoke(text_); });
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    // One mask character per code point, not per byte.
    std::size_t n = 0;
    for (unsigned char c : text_)
        if ((c & 0xC0) != 0x80) ++n;
    return std::string(n, '*');
}

void Dropdown::SetValue(int v) {
    // An empty list gives 0; the clamp would otherwise get an upper bound of -1, below its lower
    // one.
    int nv = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (nv == value_) return;
    value_ = nv;
    // The caption is refreshed before the event, so handlers find it up to date.
    RefreshShownValue();
    CallHook(this, "onValueChanged", [this] { onValueChanged.Invoke(value_); });
}

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    // Appends without touching the value or caption; call RefreshShownValue to show the new text.
    for (auto& t : texts) options.push_back({t, {}});
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    captionText->text =
        value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_].text : "";
}

}  // namespace Engine
