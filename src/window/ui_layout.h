// Geometry the window front end shares between drawing and input: where an open
// dropdown's option rows lie (the UI model has no objects for them), where a slider's knob
// sits, how a text is sized and broken into lines inside its box, and the window's portrait
// size.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/ui/rect_transform.h"

namespace Engine {
class Dropdown;
}

namespace Window {

// Canvas rectangles of an expanded dropdown's option rows, one per option, each as tall as
// the dropdown itself: below its rectangle, or above it when they would leave the canvas.
std::vector<Engine::Rect> DropdownOptionRects(const Engine::Dropdown& dropdown,
                                              const Engine::Rect& own);

// A slider's knob: a disc whose whole extent lies inside the slider's rectangle, so every
// part of it drawn also takes the pointer. The knob's centre travels from `travelMin` (value
// 0) to `travelMax` (value 1) along the rectangle's middle line; units are those of `own`.
struct SliderKnob {
    float travelMin = 0, travelMax = 0;
    float radius = 0;
    float CentreX(float normalized) const;
    // The normalized value (0..1) for a pointer at `x`: the knob's centre under the pointer.
    float ValueAt(float x) const;
};
SliderKnob SliderKnobIn(const Engine::Rect& own);

// The smallest text the window draws, in screen pixels: a label shrunk to fit its box stops
// here, and a text sized smaller by the scene is drawn at this size. 12 px of DejaVu Sans is
// still read without effort at arm's length on a desktop screen.
inline constexpr float kMinTextPixels = 12;

// A text laid out in a box: its size and its lines (views into the laid-out text), at most
// as wide as the box. `fits` is false when even the smallest size needs more lines than the
// box is tall; the lines are then all there and the caller decides which to show.
struct TextLines {
    float size = 0;
    std::vector<std::string_view> lines;
    bool fits = true;
    float LineHeight() const { return size; }
};
// Width of a run of text at a pixel size.
using MeasureText = std::function<float(std::string_view text, float size)>;
// Lays `text` out in a `width` x `height` box: the size is `wanted` (never below `minimum`),
// shrunk until the lines fit the height. Lines break at spaces and at line breaks; a word
// wider than the box is broken between characters (never inside a UTF-8 sequence).
TextLines FitText(std::string_view text, float width, float height, float wanted, float minimum,
                  const MeasureText& measure);

// A window size in screen pixels.
struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window's shape: the canvas's portrait 9:16.
inline constexpr int kAspectWidth = 9;
inline constexpr int kAspectHeight = 16;

// The largest portrait size (9:16 to the nearest pixel) that fits within `available`; never
// smaller than 9 x 16.
WindowSize FitPortrait(WindowSize available);

// Where a resize from `from` to `to` settles so the window stays 9:16: the side the player
// changed more (relative to its old length) leads and the other follows; a result larger
// than `limit` becomes the largest size that fits it.
WindowSize KeepPortrait(WindowSize from, WindowSize to, WindowSize limit);

}  // namespace Window
