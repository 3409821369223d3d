#include "app/windowed.h"

#include "game/platform/audio.h"
#include "game/platform/storage.h"
#include "window/run_windowed.h"

namespace App {

int RunWindowed(Engine::Engine& engine, const AppConfig& /*config*/) {
    Window::WindowOptions options;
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
