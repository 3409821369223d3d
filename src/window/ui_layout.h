// Geometry the window front end shares between drawing and input: where an open
// dropdown's option rows lie (the UI model has no objects for them).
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

}  // namespace Window
