// Presenter: one SDL2 window with an OpenGL 3 context and Dear ImGui draw lists that shows
// an engine's world (from the main camera) and its UI model, and turns mouse, touch and
// keyboard events into the engine's touch list and UI clicks and keys.
//
// Frame steps, in the order RunWindowed calls them:
//   PumpEvents()   window events -> input (touch list, UI clicks, text keys); screen size
//   engine.Tick()  the caller's simulation step
//   Draw()         world, then UI, into the back buffer (ReadPixels reads it)
//   Swap()         shows the frame
// SDL, GL and ImGui types stay inside presenter.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window/painter.h"
#include "window/window_options.h"

namespace Engine {
class Engine;
}

namespace Window {

// RGBA pixels, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel at (x, y), y from the top; {0,0,0,0} outside.
    struct Rgba {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    Rgba At(int x, int y) const;
};

class Presenter {
public:
    // Opens the window. Null with `error` set when no display is available (`exitCode`
    // kExitNoDisplay, error = kNoDisplayMessage) or the window / GL context / UI back end
    // cannot be created (kExitWindowFailed). Installs an EventSystem service on the engine
    // when it has none. Only one presenter may be open at a time.
    [[nodiscard]] static std::unique_ptr<Presenter> Open(Engine::Engine& engine,
                                                         const WindowOptions& options,
                                                         std::string& error, int& exitCode);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Handles pending window events and sets the screen size on the event system and the
    // main camera. Returns false once the window has been closed.
    bool PumpEvents();
    // Draws the world and the UI of the engine's current state into the back buffer.
    void Draw();
    void Swap();
    // PumpEvents, engine.Tick(dtSeconds), Draw, Swap. False when the window was closed.
    bool Frame(float dtSeconds);

    // The back buffer as drawn by the last Draw (call before Swap).
    Pixels ReadPixels() const;
    // The texts the last Draw drew, in draw order: owner, pixel size, whether it fitted.
    const std::vector<DrawnText>& DrawnTexts() const;
    // Window size in screen pixels: the screen size the engine, the touch list and the main
    // camera see, and the coordinates of SDL's mouse events (there with the origin top-left).
    // On a high-density display the drawable (ReadPixels) may be larger.
    int width() const;
    int height() const;

private:
    struct Impl;
    explicit Presenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The system clipboard through SDL, for Engine::Clipboard::SetBackend. Works while a
// presenter is open (SDL's clipboard needs its video subsystem).
Engine::Clipboard::Backend SystemClipboard();

// Writes RGBA pixels as a PNG file. False (and nothing half-written left behind under the
// final name) when the file cannot be written.
[[nodiscard]] bool WritePng(const std::string& path, const Pixels& pixels);

}  // namespace Window
