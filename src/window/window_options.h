// Settings of the desktop window front end and the exit codes of a windowed run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/app_paths.h"

namespace Engine {
class AudioDevice;
}

namespace Window {

struct WindowOptions {
    // Window size in screen pixels; the 1080 x 1920 reference canvas is scaled to fit it.
    // 0 x 0: the largest 9:16 size that fits the display's usable area (window frame
    // included), placed inside that area. A resize by the player keeps the 9:16 shape.
    int width = 0;
    int height = 0;
    std::string title = "Keepvale";
    bool vsync = true;
    // Ends the run after this many frames (0: run until the window closes or the game quits).
    int frameLimit = 0;
    // When set, the frame numbered `screenshotFrame` (1 = first) is saved there as a PNG.
    std::string screenshotPath;
    int screenshotFrame = 1;
    // Upper bound of one frame's elapsed time fed to the engine, in seconds, so a stall
    // (window drag, debugger) does not turn into one huge simulation step.
    float maxFrameSeconds = 0.1f;
    // Open the SDL audio device (when installAudio is set).
    bool audio = true;

    // Hooks through which the application plugs the window's system services into its own
    // holders (this module knows only the engine). RunWindowed calls each once the window is
    // open — with the SDL audio device (not called when no audio output exists) and with the
    // system clipboard — and again just before the window closes, with null / nullopt, so
    // nothing keeps using SDL after it is shut down.
    std::function<void(std::shared_ptr<Engine::AudioDevice>)> installAudio;
    std::function<void(std::optional<Engine::Clipboard::Backend>)> installClipboard;
};

// Exit codes of RunWindowed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoDisplay = 3;     // no X11/Wayland display to open a window on
inline constexpr int kExitWindowFailed = 4;  // window, GL context or UI back end failed
inline constexpr int kExitScreenshotFailed = 5;

// The message printed when no display is available.
inline constexpr const char* kNoDisplayMessage =
    "no display available: run with --headless, or set DISPLAY";

}  // namespace Window
