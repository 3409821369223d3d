// Settings of the desktop window front end and the exit codes of a windowed run.
#pragma once

#include <string>

namespace Window {

struct WindowOptions {
    // Window size in screen pixels; the 1080 x 1920 reference canvas is scaled to fit it.
    int width = 540;
    int height = 960;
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
    // Open the SDL audio device and install it for the engine's sounds.
    bool audio = true;
};

// Exit codes of RunWindowed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoDisplay = 3;      // no X11/Wayland display to open a window on
inline constexpr int kExitWindowFailed = 4;   // window, GL context or UI back end failed
inline constexpr int kExitScreenshotFailed = 5;

// The message printed when no display is available.
inline constexpr const char* kNoDisplayMessage =
    "no display available: run with --headless, or set DISPLAY";

}  // namespace Window
