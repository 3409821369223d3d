// Opening the window in the Xvfb tests.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "window/presenter.h"

namespace WindowTest {

// A loaded machine can refuse one connection to the private X server now and then; that is
// the test environment, not the presenter, so the window is tried a few times. Null with
// `error` set when every try failed.
inline std::unique_ptr<Window::Presenter> OpenPresenter(Engine::Engine& engine,
                                                        const Window::WindowOptions& options,
                                                        std::string& error) {
    std::unique_ptr<Window::Presenter> presenter;
    int code = 0;
    for (int attempt = 0; attempt < 5 && !presenter; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        presenter = Window::Presenter::Open(engine, options, error, code);
    }
    return presenter;
}

}  // namespace WindowTest
