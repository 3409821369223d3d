/*
 * Hands the engine to the window module, with callbacks that connect its audio device and
 * clipboard backend to the game's platform layer.
 */
#include "app/windowed.h"

#include <algorithm>
#include <limits>

#include "game/platform/audio.h"
#include "game/platform/storage.h"
#include "window/run_windowed.h"

namespace App {

int RunWindowed(Engine::Engine& engine, const AppConfig& /*config*/,
                std::optional<long long> frames) {
    Window::WindowOptions options;
    // The extra one is the first frame, so 5 gives a limit of 6; capping before adding keeps a
    // huge count within int.
    if (frames)
        options.frameLimit =
            static_cast<int>(std::min<long long>(*frames, std::numeric_limits<int>::max() - 1) + 1);
    options.installAudio = [&engine](auto device) { Game::Platform::InstallAudio(engine, device); };
    options.installClipboard = [](auto backend) {
        if (backend)
            Game::Platform::Clipboard().SetBackend(*backend);
        else
            Game::Platform::Clipboard().ResetBackend();
    };
    return Window::RunWindowed(engine, options);
}

}  // namespace App
