/*
 * Turns SDL events into touches for the engine and into actions on UI controls. Mouse and finger
 * events are queued as touches and released by FlushTouches, which spreads phases that would
 * collide over later calls. Mouse events, real or made up by SDL from touches, also drive presses,
 * slider drags and dropdown choices: PointerDown records the target, PointerMove drags and
 * PointerUp decides whether it was a click. Keyboard, text and clipboard input go to the focused
 * input field, and added text passes through FilterForField first.
 */
#include "window/input_router.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "window/ui_layout.h"

namespace Window {
namespace {

using Engine::TouchPhase;

// Length of the UTF-8 sequence led by byte `c` (1 for stray continuation bytes).
std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

std::size_t CountCodePoints(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Tests one UTF-8 sequence, which must not be empty, against the field's content type. The text so
// far is needed because an integer field takes a minus sign only at the start.
bool Accepts(Engine::InputField::ContentType type, std::string_view current, std::string_view seq) {
    unsigned char c = static_cast<unsigned char>(seq[0]);
    if (seq.size() == 1 && (c < 0x20 || c == 0x7F)) return false;
    using CT = Engine::InputField::ContentType;
    switch (type) {
        case CT::IntegerNumber:
            return (c >= '0' && c <= '9') || (c == '-' && current.empty());
        case CT::Alphanumeric:
            return seq.size() == 1 && std::isalnum(c);
        case CT::EmailAddress:
            return seq.size() == 1 && c != ' ';
        case CT::Standard:
        case CT::Password:
            return true;
    }
    return true;
}

}  // namespace

std::string FilterForField(const Engine::InputField& field, std::string_view current,
                           std::string_view typed) {
    std::string out;
    std::string soFar(current);
    for (std::size_t i = 0; i < typed.size();) {
        // Clamped to what is left, so a sequence cut off at the end does not run past the text.
        std::size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(typed[i])), typed.size() - i);
        std::string_view seq = typed.substr(i, n);
        i += n;
        // Refused characters are skipped, while the limit ends the loop. "1-2" typed into an empty
        // integer field gives "12"; with a limit of 5, two 2-byte characters fit and a third,
        // making 6 bytes, stops it.
        if (!Accepts(field.contentType, soFar, seq)) continue;
        // The limit is applied to both characters and bytes, because the field's own
        // limit check cuts bytes.
        if (field.characterLimit > 0 &&
            (CountCodePoints(soFar) + 1 > static_cast<std::size_t>(field.characterLimit) ||
             soFar.size() + seq.size() > static_cast<std::size_t>(field.characterLimit)))
            break;
        out.append(seq);
        soFar.append(seq);
    }
    return out;
}

void InputRouter::QueueTouch(int fingerId, Engine::Vector2 screen, TouchPhase phase) {
    pending_.push_back({fingerId, screen, phase});
}

// Feeds at most one phase per finger and keeps the rest for the next call, in order. Began, Moved
// and Ended queued together feed Began at the moved position now and Ended next time, so a quick
// tap's press and release fall in separate calls.
void InputRouter::FlushTouches() {
    Engine::TouchInput& touch = Engine::TouchInput::Of(engine_);
    std::map<int, TouchPhase> fed;
    std::set<int> held;
    std::deque<Engine::Touch> later;
    for (const Engine::Touch& t : pending_) {
        // Once one event of a finger is held back, its later ones must wait too, or a new press
        // could overtake the pending release.
        if (held.count(t.fingerId)) {
            later.push_back(t);
            continue;
        }
        auto it = fed.find(t.fingerId);
        if (it == fed.end()) {
            touch.Feed(t);
            fed[t.fingerId] = t.phase;
        } else if (t.phase == TouchPhase::Moved &&
                   (it->second == TouchPhase::Began || it->second == TouchPhase::Moved)) {
            touch.Feed({t.fingerId, t.position,
                        it->second});  // a press keeps its phase, takes the newer position
        } else {
            held.insert(t.fingerId);
            later.push_back(t);
        }
    }
    pending_ = std::move(later);
}

// Maps SDL's finger id to a small one, the lowest free number from 1, since 0 is used for the
// mouse. With 1 and 2 taken and 1 lifted, the next finger gets 1. An unknown finger gives -1
// unless create is set.
int InputRouter::FingerFor(std::int64_t sdlFinger, bool create) {
    if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
    if (!create) return -1;
    std::set<int> used;
    for (auto& [k, v] : fingers_) used.insert(v);
    int id = 1;
    while (used.count(id)) ++id;
    fingers_[sdlFinger] = id;
    return id;
}

Engine::InputField* InputRouter::Focused() const {
    for (Engine::InputField* f : engine_.FindObjectsOfType<Engine::InputField>(false))
        if (f->isFocused && f->isActiveAndEnabled()) return f;
    return nullptr;
}

Engine::Dropdown* InputRouter::OpenDropdown() const {
    for (Engine::Dropdown* d : engine_.FindObjectsOfType<Engine::Dropdown>(false))
        if (d->expanded && d->isActiveAndEnabled()) return d;
    return nullptr;
}

void InputRouter::EndEdit(Engine::InputField& field) {
    if (!field.isFocused) return;
    // Cleared before the callback, so a handler that ends the edit again returns at once.
    field.isFocused = false;
    field.onEndEdit.Invoke(field.text());
}

void InputRouter::DragSlider(Engine::Slider& s, Engine::Vector2 canvas) {
    const auto* rt = s.gameObject().GetComponent<Engine::RectTransform>();
    if (!rt || !s.IsInteractable()) return;
    // The knob's centre follows the pointer, as the window draws it.
    const float f = SliderKnobIn(rt->WorldRect()).ValueAt(canvas.x);
    // The knob fraction is scaled into the slider's range: 0.25 between 10 and 20 gives 12.5.
    s.SetValue(s.minValue + f * (s.maxValue - s.minValue));
}

void InputRouter::PointerDown(Engine::Vector2 screen) {
    pointerDown_ = true;
    Engine::Vector2 p = events_.ScreenToCanvas(screen);
    pressed_ = nullptr;
    dragging_ = nullptr;
    listOwner_ = nullptr;
    pressedOption_ = -1;

    // An open list takes the whole press: controls under it are not hit and the focused field
    // keeps its focus.
    if (Engine::Dropdown* open = OpenDropdown()) {
        listOwner_ = open;
        if (const auto* rt = open->gameObject().GetComponent<Engine::RectTransform>()) {
            std::vector<Engine::Rect> rows = DropdownOptionRects(*open, rt->WorldRect());
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].Contains(p)) pressedOption_ = static_cast<int>(i);
        }
        return;
    }

    Engine::SceneObject* hit = events_.RaycastCanvas(p);
    Engine::Selectable* sel = hit ? hit->GetComponentInParent<Engine::Selectable>() : nullptr;
    pressed_ = sel;
    // Pressing elsewhere, empty space included, ends the edit; pressing the field itself does not.
    if (Engine::InputField* f = Focused(); f && f != static_cast<Engine::Selectable*>(sel))
        EndEdit(*f);
    if (auto* slider = dynamic_cast<Engine::Slider*>(sel); slider && slider->IsInteractable()) {
        dragging_ = slider;
        DragSlider(*slider, p);
    }
}

void InputRouter::PointerMove(Engine::Vector2 screen) {
    if (!pointerDown_) return;
    if (Engine::Slider* s = dragging_.get()) DragSlider(*s, events_.ScreenToCanvas(screen));
}

void InputRouter::PointerUp(Engine::Vector2 screen) {
    if (!pointerDown_) return;
    pointerDown_ = false;
    Engine::Vector2 p = events_.ScreenToCanvas(screen);

    if (Engine::Dropdown* d = listOwner_.get()) {
        int released = -1;
        if (const auto* rt = d->gameObject().GetComponent<Engine::RectTransform>()) {
            std::vector<Engine::Rect> rows = DropdownOptionRects(*d, rt->WorldRect());
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].Contains(p)) released = static_cast<int>(i);
        }
        // The list closes on release wherever that happens; a value is set only when press and
        // release hit the same row.
        d->expanded = false;
        if (released >= 0 && released == pressedOption_ && d->IsInteractable())
            d->SetValue(released);
        listOwner_ = nullptr;
        return;
    }
    // A slider was already set during the drag, so its release is not a click.
    if (dragging_) {
        dragging_ = nullptr;
        pressed_ = nullptr;
        return;
    }
    Engine::Selectable* pressed = pressed_.get();
    pressed_ = nullptr;
    if (!pressed) return;
    Engine::SceneObject* hit = events_.RaycastCanvas(p);
    Engine::Selectable* sel = hit ? hit->GetComponentInParent<Engine::Selectable>() : nullptr;
    if (sel != pressed) return;  // slid off the control: no click
    events_.ClickAt(p);
}

void InputRouter::TypeText(std::string_view utf8) {
    Engine::InputField* f = Focused();
    if (!f || !f->IsInteractable()) return;
    std::string add = FilterForField(*f, f->text(), utf8);
    if (!add.empty()) f->SetText(f->text() + add);
}

void InputRouter::Backspace() {
    Engine::InputField* f = Focused();
    if (!f || !f->IsInteractable() || f->text().empty()) return;
    std::string t = f->text();
    // Steps back over continuation bytes to the lead byte, so a whole character goes: for the
    // bytes C3 A9, cut moves from 1 to 0.
    std::size_t cut = t.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    t.erase(cut);
    f->SetText(std::move(t));
}

void InputRouter::Submit() {
    if (Engine::InputField* f = Focused()) EndEdit(*f);
}

void InputRouter::Leave() {
    // Escape backs out of the field: it keeps what was typed but submits nothing.
    if (Engine::InputField* f = Focused()) f->isFocused = false;
}

void InputRouter::FocusNext(bool backwards) {
    Engine::InputField* current = Focused();
    std::vector<Engine::InputField*> fields;
    for (const auto& item : events_.CollectDrawList())
        if (auto* f = item.object->GetComponent<Engine::InputField>(); f && f->IsInteractable())
            fields.push_back(f);
    if (fields.empty()) return;
    auto it = std::find(fields.begin(), fields.end(), current);
    std::size_t next = 0;
    if (it != fields.end()) {
        std::size_t i = static_cast<std::size_t>(it - fields.begin());
        // Adding the size first keeps the unsigned index from going below zero: with 3 fields,
        // backwards from 0 gives 2. When the current field is not in the list, next stays 0 in
        // either direction.
        next = backwards ? (i + fields.size() - 1) % fields.size() : (i + 1) % fields.size();
    }
    // The old edit ends before the new field takes focus, so its end-edit callback runs even when
    // there is just one field.
    if (current) EndEdit(*current);
    fields[next]->isFocused = true;
}

void InputRouter::Paste() {
    if (!SDL_HasClipboardText()) return;
    char* raw = SDL_GetClipboardText();
    if (!raw) return;
    std::string text(raw);
    SDL_memset(raw, 0, SDL_strlen(raw));
    SDL_free(raw);
    // Goes through TypeText, so pasted text meets the same content and length limits as typed
    // text.
    TypeText(text);
}

void InputRouter::Copy() {
    Engine::InputField* f = Focused();
    // A password field never hands its text to the clipboard.
    if (!f || f->contentType == Engine::InputField::ContentType::Password) return;
    SDL_SetClipboardText(f->text().c_str());
}

void InputRouter::Handle(const SDL_Event& e) {
    Engine::TouchInput& touch = Engine::TouchInput::Of(engine_);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) return;
            Engine::Vector2 s =
                ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Mouse events SDL makes up from touches only drive the UI: the fingers
            // themselves arrive as finger events.
            if (e.button.which != SDL_TOUCH_MOUSEID) {
                touch.mousePosition = s;
                QueueTouch(0, s, down ? TouchPhase::Began : TouchPhase::Ended);
            }
            if (down)
                PointerDown(s);
            else
                PointerUp(s);
            return;
        }
        case SDL_MOUSEMOTION: {
            Engine::Vector2 s =
                ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                touch.mousePosition = s;
                // Moves without the left button are not queued, as there is no press for them to
                // belong to; the mouse position is still updated.
                if (e.motion.state & SDL_BUTTON_LMASK) QueueTouch(0, s, TouchPhase::Moved);
            }
            PointerMove(s);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions from the top-left; scaling and flipping y
            // puts 0.25 at 600 for a height of 800.
            Engine::Vector2 s{e.tfinger.x * width_, height_ - e.tfinger.y * height_};
            // Only a finger-down may register an id, so motion or release of an unknown finger is
            // dropped.
            int id = FingerFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return;
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            QueueTouch(id, s, phase);
            // Removed only after the release was queued; the queued touch holds its own id, which
            // a new finger may reuse at once.
            if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
            return;
        }
        case SDL_TEXTINPUT:
            TypeText(e.text.text);
            return;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            // KMOD_GUI makes the Command key work like Ctrl for copy and paste on macOS.
            const bool ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            if (key == SDLK_BACKSPACE)
                Backspace();
            else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                Submit();
            else if (key == SDLK_ESCAPE)
                Leave();
            else if (key == SDLK_TAB)
                FocusNext((e.key.keysym.mod & KMOD_SHIFT) != 0);
            else if (ctrl && key == SDLK_v)
                Paste();
            else if (ctrl && key == SDLK_c)
                Copy();
            return;
        }
        default:
            return;
    }
}

}  // namespace Window
