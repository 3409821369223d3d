// InputRouter: turns SDL window events into the engine's input: the left mouse button as
// finger 0 and real touch fingers as fingers 1.. in the touch list, presses and releases as
// UI clicks, text and editing keys to the focused input field, Ctrl+C / Ctrl+V through the
// system clipboard. Internal to the front end.
//
// Enter submits the focused field (onEndEdit), Escape leaves it without submitting, Tab and
// Shift+Tab move between the fields on the screen.
//
// UI clicks happen on release, over the same control the press began on (as a player
// expects: sliding off a button cancels it); a slider follows the pointer from the press.
// A press anywhere but on the focused input field ends its editing (onEndEdit). While a
// dropdown's option list is open, a release on an option selects it and any release closes
// the list without reaching the controls beneath.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/touch.h"

union SDL_Event;

namespace Engine {
class Engine;
class EventSystem;
class Selectable;
class Slider;
class Dropdown;
class InputField;
}  // namespace Engine

namespace Window {

class InputRouter {
public:
    InputRouter(Engine::Engine& engine, Engine::EventSystem& events)
        : engine_(engine), events_(events) {}

    // The screen size in the pixels events are reported in (window coordinates).
    void SetScreenSize(float width, float height) {
        width_ = width;
        height_ = height;
    }
    void Handle(const SDL_Event& e);
    // Feeds queued finger states for the coming frame: at most one press or release per
    // finger per frame, so a quick click still shows Began in one frame and Ended in the next.
    void FlushTouches();

    // Editing entry points (also used by Handle).
    void TypeText(std::string_view utf8);
    void Backspace();
    void Submit();
    void Leave();
    void FocusNext(bool backwards);
    void Paste();
    void Copy();

private:
    Engine::Vector2 ToScreen(float x, float y) const { return {x, height_ - y}; }
    void QueueTouch(int fingerId, Engine::Vector2 screen, Engine::TouchPhase phase);
    void PointerDown(Engine::Vector2 screen);
    void PointerMove(Engine::Vector2 screen);
    void PointerUp(Engine::Vector2 screen);
    void DragSlider(Engine::Slider& s, Engine::Vector2 canvas);
    void EndEdit(Engine::InputField& field);
    Engine::InputField* Focused() const;
    Engine::Dropdown* OpenDropdown() const;
    int FingerFor(std::int64_t sdlFinger, bool create);

    Engine::Engine& engine_;
    Engine::EventSystem& events_;
    float width_ = 1, height_ = 1;
    std::deque<Engine::Touch> pending_;
    std::map<std::int64_t, int> fingers_;  // SDL finger id -> our finger id (1..)

    bool pointerDown_ = false;
    Engine::Ref<Engine::Selectable> pressed_;
    Engine::Ref<Engine::Slider> dragging_;
    Engine::Ref<Engine::Dropdown> listOwner_;
    int pressedOption_ = -1;
};

// Text allowed into a field of the given content type (control characters always removed)
// and cut to its character limit, never splitting a UTF-8 sequence.
std::string FilterForField(const Engine::InputField& field, std::string_view current,
                           std::string_view typed);

}  // namespace Window
