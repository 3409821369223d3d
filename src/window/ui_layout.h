// Geometry the window front end shares between drawing and input: where an open
// dropdown's option rows lie (the UI model has no objects for them), and the window's
// portrait size.
#pragma once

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
