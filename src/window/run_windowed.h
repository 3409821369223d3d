// The windowed front end's entry point: opens the window and runs the game in it.
#pragma once

#include "window/window_options.h"

namespace Engine {
class Engine;
}

namespace Window {

// Opens an SDL2 window with an OpenGL 3 context and runs the frame loop: real elapsed time
// per frame (clamped to options.maxFrameSeconds), window events to touch and UI input,
// engine.Tick, drawing of the world and the UI, swap. Returns when the window is closed,
// engine.QuitRequested() turns true or options.frameLimit frames have run; the engine's
// quit hooks are left to the caller. With no display it prints kNoDisplayMessage to stderr
// and returns kExitNoDisplay; other set-up failures return kExitWindowFailed.
[[nodiscard]] int RunWindowed(Engine::Engine& engine, const WindowOptions& options);

}  // namespace Window
