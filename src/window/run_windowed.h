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
//
// The application's windowed start, in short:
//   Window::WindowOptions options;                 // portrait, fitted to the display, vsync
//   options.installAudio = [&](std::shared_ptr<Engine::AudioDevice> d) {
//       Game::Platform::InstallAudio(engine, std::move(d));   // null: back to the null device
//   };
//   options.installClipboard = [](std::optional<Engine::Clipboard::Backend> b) {
//       if (b) Game::Platform::Clipboard().SetBackend(std::move(*b));
//       else Game::Platform::Clipboard().ResetBackend();
//   };
//   int rc = Window::RunWindowed(engine, options);
//   engine.RunQuitHooks();
//   return rc;
[[nodiscard]] int RunWindowed(Engine::Engine& engine, const WindowOptions& options);

}  // namespace Window
