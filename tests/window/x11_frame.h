// Where the X server has the frame a window manager put around an SDL window. Kept apart
// because Xlib's names (Window, None, Status...) clash with the project's.
#pragma once

struct SDL_Window;

namespace WindowTest {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The outer rectangle (on the root window) of the top-level X window holding `window`: the
// window manager's frame, or the window itself without one. All zero when it cannot be read.
ScreenRect FrameOnScreen(SDL_Window* window);

}  // namespace WindowTest
