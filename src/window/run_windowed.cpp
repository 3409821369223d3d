/*
 * Opens the presenter, hands the optional audio device and clipboard back end to the caller's
 * callbacks, then repeats pump, tick, draw and swap until the window closes, the engine asks to
 * quit or the frame limit is reached. A failed opening or a failed screenshot decides the exit
 * code, while a missing audio output costs only a message on stderr.
 */
#include "window/run_windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/core/engine.h"
#include "window/presenter.h"
#include "window/sdl_audio_device.h"
#include "window/x_error_trap.h"

namespace Window {

int RunWindowed(Engine::Engine& engine, const WindowOptions& options) {
    std::string error;
    int code = kExitOk;
    std::unique_ptr<Presenter> presenter;
    std::string xError;
    {
        // The first error is copied out while the trap still exists, because the failure message
        // is put together after this block.
        const XErrorTrap trap;
        presenter = Presenter::Open(engine, options, error, code);
        xError = trap.FirstError();
    }
    if (!presenter) {
        if (!xError.empty()) error += "; " + xError;
        std::fprintf(stderr, "%s\n", error.c_str());
        return code;
    }
    bool audioInstalled = false;
    if (options.audio && options.installAudio) {
        std::string audioError;
        if (auto device = SdlAudioDevice::Open(audioError)) {
            options.installAudio(std::move(device));
            audioInstalled = true;
        } else {
            std::fprintf(stderr, "%s (playing without sound)\n", audioError.c_str());
        }
    }
    if (options.installClipboard) options.installClipboard(SystemClipboard());

    using Clock = std::chrono::steady_clock;
    // Without vsync (or where the driver ignores it) frames are paced to about 120 per second.
    constexpr auto kMinFrame = std::chrono::microseconds(8333);
    auto last = Clock::now();
    int rc = kExitOk;
    for (int frame = 1;; ++frame) {
        if (!presenter->PumpEvents()) break;
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // After a 2 s stall with maxFrameSeconds at 0.1 the engine advances 0.1 s. The rest is
        // dropped, not caught up, since `last` has already moved on.
        engine.Tick(std::clamp(dt, 0.0f, options.maxFrameSeconds));
        presenter->Draw();
        // Frames count from 1. A failed write changes the exit code but does not end the loop.
        if (!options.screenshotPath.empty() && frame == options.screenshotFrame) {
            if (!WritePng(options.screenshotPath, presenter->ReadPixels())) {
                std::fprintf(stderr, "cannot write the screenshot %s\n",
                             options.screenshotPath.c_str());
                rc = kExitScreenshotFailed;
            }
        }
        presenter->Swap();
        if (engine.QuitRequested()) break;
        if (options.frameLimit > 0 && frame >= options.frameLimit) break;
        auto spent = Clock::now() - now;
        if (spent < kMinFrame) std::this_thread::sleep_for(kMinFrame - spent);
    }
    // Both services are withdrawn while the presenter is still open; it closes when the function
    // returns.
    if (options.installClipboard) options.installClipboard(std::nullopt);
    if (audioInstalled) options.installAudio(nullptr);
    return rc;
}

}  // namespace Window
