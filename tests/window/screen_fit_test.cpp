// The window's size on the display: the largest 9:16 size that fits the usable area, read
// back from the X server's own screen (Xvfb's frame buffer file), and a resize that keeps
// the shape. CTest runs these on a 1280 x 800 screen (window.xvfb_1280x800); without the
// frame buffer file they skip.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/event_system.h"
#include "window/open_presenter.h"
#include "window/presenter.h"
#include "window/test_scene.h"
#include "window/ui_layout.h"
#include "window/x11_frame.h"

using namespace Engine;
using Window::Pixels;
using Window::Presenter;
using WindowTest::TestScene;

namespace {

std::uint32_t BigEndian(const std::vector<char>& b, std::size_t at) {
    auto u = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

int Shift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// The screen as the X server holds it: Xvfb -fbdir keeps it in an XWD file (32 bits a pixel).
std::optional<Pixels> ReadScreen() {
    const char* dir = std::getenv("KV_XVFB_FBDIR");
    if (!dir || !*dir) return std::nullopt;
    std::ifstream in(std::string(dir) + "/Xvfb_screen0", std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return std::nullopt;
    const std::uint32_t headerSize = BigEndian(b, 0), width = BigEndian(b, 16),
                        height = BigEndian(b, 20), byteOrder = BigEndian(b, 28),
                        bitsPerPixel = BigEndian(b, 44), bytesPerLine = BigEndian(b, 48),
                        red = BigEndian(b, 56), green = BigEndian(b, 60), blue = BigEndian(b, 64),
                        colours = BigEndian(b, 76);
    const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
    if (bitsPerPixel != 32 || b.size() < start + static_cast<std::size_t>(bytesPerLine) * height)
        return std::nullopt;
    Pixels px;
    px.width = static_cast<int>(width);
    px.height = static_cast<int>(height);
    px.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine + x * 4;
            auto byte = [&](int i) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
            };
            const std::uint32_t v = byteOrder == 0
                                        ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                                        : byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
            std::uint8_t* out = &px.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = static_cast<std::uint8_t>((v & red) >> Shift(red));
            out[1] = static_cast<std::uint8_t>((v & green) >> Shift(green));
            out[2] = static_cast<std::uint8_t>((v & blue) >> Shift(blue));
            out[3] = 255;
        }
    return px;
}

bool Near(Pixels::Rgba a, Pixels::Rgba b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class ScreenFit : public ::testing::Test {
protected:
    Engine::Engine engine;
    std::unique_ptr<TestScene> scene;
    std::unique_ptr<Presenter> presenter;
    SDL_Window* window = nullptr;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !ReadScreen())
            GTEST_SKIP() << "needs an Xvfb screen with its frame buffer file (KV_XVFB_FBDIR)";
        scene = std::make_unique<TestScene>(engine);
        Window::WindowOptions options;  // fitted to the display
        options.vsync = false;
        std::string error;
        presenter = WindowTest::OpenPresenter(engine, options, error);
        ASSERT_TRUE(presenter) << error;
        window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
    }

    EventSystem& events() { return *engine.Service<EventSystem>(); }

    // Runs frames until the window has the size, for at most two seconds of wall clock.
    bool SettlesAt(int w, int h) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do {
            presenter->Frame(1.0f / 60);
            if (presenter->width() == w && presenter->height() == h) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    void PushResized(int w, int h) {
        SDL_SetWindowSize(window, w, h);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_RESIZED;
        e.window.windowID = SDL_GetWindowID(window);
        e.window.data1 = w;
        e.window.data2 = h;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST_F(ScreenFit, TheWholeWindowShowsOnTheScreen) {
    const Pixels first = *ReadScreen();
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    ASSERT_EQ(usable.w, first.width);
    ASSERT_EQ(usable.h, first.height);
    const Window::WindowSize want = Window::FitPortrait({usable.w, usable.h});
    ASSERT_TRUE(SettlesAt(want.width, want.height))
        << presenter->width() << "x" << presenter->height();
    EXPECT_EQ(want.height, usable.h) << "a portrait window is as tall as the screen allows";
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_GE(x, usable.x);
    EXPECT_GE(y, usable.y);
    EXPECT_LE(x + want.width, usable.x + usable.w);
    EXPECT_LE(y + want.height, usable.y + usable.h);

    // What the window drew is what the screen shows, edge to edge (the X server draws its
    // pointer into the screen: it goes to a corner away from the window first).
    SDL_WarpMouseGlobal(usable.x, usable.y);
    presenter->Draw();
    const Pixels drawn = presenter->ReadPixels();
    presenter->Swap();
    ASSERT_EQ(drawn.width, want.width);
    std::size_t same = 0, sampled = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        const Pixels screen = *ReadScreen();
        same = sampled = 0;
        for (int wy = 0; wy < drawn.height; wy += 8)
            for (int wx = 0; wx < drawn.width; wx += 8, ++sampled)
                if (Near(drawn.At(wx, wy), screen.At(x + wx, y + wy))) ++same;
        if (same == sampled || std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(same, sampled) << "pixels of the window that the screen does not show";

    // The label at the top of the canvas is inked on the screen.
    const Pixels screen = *ReadScreen();
    const Rect l = events().CanvasToScreen({40, 60, 1000, 120});
    int inked = 0;
    const Color c = scene->label->color;
    const Pixels::Rgba ink{static_cast<std::uint8_t>(c.r * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.g * 255 + 0.5f),
                           static_cast<std::uint8_t>(c.b * 255 + 0.5f), 255};
    for (int ly = static_cast<int>(l.y); ly < l.y + l.height; ++ly)
        for (int lx = static_cast<int>(l.x); lx < l.x + l.width; ++lx)
            if (Near(screen.At(x + lx, y + ly), ink, 8)) ++inked;
    EXPECT_GT(inked, 20);
}

TEST_F(ScreenFit, AResizeKeepsThePortraitShapeAndTheLayoutScales) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const Window::WindowSize fit = Window::FitPortrait({usable.w, usable.h});
    ASSERT_TRUE(SettlesAt(fit.width, fit.height));
    // Narrower: the width leads.
    PushResized(300, fit.height - 100);
    ASSERT_TRUE(SettlesAt(300, 533)) << presenter->width() << "x" << presenter->height();
    EXPECT_FLOAT_EQ(events().CanvasScale(), std::min(300.0f / 1080, 533.0f / 1920));
    // Taller than the screen: the largest size that fits.
    PushResized(300, usable.h + 400);
    EXPECT_TRUE(SettlesAt(fit.width, fit.height))
        << presenter->width() << "x" << presenter->height();
}

// Under a window manager (CTest: window.wm_800x600): the frame it draws around the window is
// known only some time after the window shows; the window is then fitted again so that the
// window and its frame, as the X server places them, lie inside the usable area.
class FramedFit : public ::testing::Test {
protected:
    Engine::Engine engine;
    std::unique_ptr<TestScene> scene;
    std::unique_ptr<Presenter> presenter;
    SDL_Window* window = nullptr;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        const char* wm = std::getenv("KV_WM");
        if (!display || !*display || !wm || !*wm)
            GTEST_SKIP() << "needs a display with a window manager (tests/window/with_wm.sh)";
        scene = std::make_unique<TestScene>(engine);
        Window::WindowOptions options;  // fitted to the display
        options.vsync = false;
        std::string error;
        presenter = WindowTest::OpenPresenter(engine, options, error);
        ASSERT_TRUE(presenter) << error;
        window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
    }
};

// Runs frames until the window manager's frame is known and the frame, as the X server has it,
// lies inside `usable` (at most `seconds`). False when it never did; `borders` and `frame`
// hold what was seen last.
struct Framed {
    int top = 0, left = 0, bottom = 0, right = 0;
    WindowTest::ScreenRect frame;
};
bool SettlesInside(Presenter& presenter, SDL_Window* window, const SDL_Rect& usable, Framed& seen,
                   int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        presenter.Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (SDL_GetWindowBordersSize(window, &seen.top, &seen.left, &seen.bottom, &seen.right) !=
                0 ||
            seen.top <= 0)
            continue;
        seen.frame = WindowTest::FrameOnScreen(window);
        const WindowTest::ScreenRect& f = seen.frame;
        if (f.w > 0 && f.y >= usable.y && f.y + f.h <= usable.y + usable.h && f.x >= usable.x &&
            f.x + f.w <= usable.x + usable.w)
            return true;
    }
    return false;
}

::testing::Message Describe(const Framed& seen, const SDL_Rect& usable) {
    ::testing::Message m;
    m << "frame " << seen.frame.x << "," << seen.frame.y << " " << seen.frame.w << "x"
      << seen.frame.h << " on a usable area " << usable.x << "," << usable.y << " " << usable.w
      << "x" << usable.h;
    return m;
}

TEST_F(FramedFit, TheWindowAndItsFrameFitTheUsableArea) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    Framed seen;
    const bool settled = SettlesInside(*presenter, window, usable, seen, 6);
    ASSERT_GT(seen.top, 0) << "the window manager drew no title bar";
    ASSERT_TRUE(settled) << Describe(seen, usable);
    // Still the largest 9:16 window that fits with its frame, centred across the area.
    const Window::WindowSize want =
        Window::FitPortrait({usable.w - seen.left - seen.right, usable.h - seen.top - seen.bottom});
    EXPECT_EQ(presenter->width(), want.width);
    EXPECT_EQ(presenter->height(), want.height);
    const int leftGap = seen.frame.x - usable.x;
    const int rightGap = usable.x + usable.w - (seen.frame.x + seen.frame.w);
    EXPECT_LE(std::abs(leftGap - rightGap), 1) << Describe(seen, usable);

    // Fitted once: a resize by the player right after it holds.
    SDL_SetWindowSize(window, 270, 480);
    for (int i = 0; i < 40; ++i) {
        presenter->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(presenter->width(), 270);
    EXPECT_EQ(presenter->height(), 480);
}

// A window manager that comes up only after the window is open (a slow desktop session): the
// window is fitted again once the frame arrives. Runs on the screen without one
// (window.xvfb_1280x800), starting openbox itself; last, so the others run without it.
TEST_F(ScreenFit, AFrameThatArrivesLateGetsTheWindowFittedAgain) {
    presenter->Frame(1.0f / 60);  // a frame or two before there is any frame around the window
    presenter->Frame(1.0f / 60);
    pid_t wm = 0;
    char name[] = "openbox";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&wm, "openbox", nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "openbox is not installed";
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    Framed seen;
    const bool settled = SettlesInside(*presenter, window, usable, seen, 4);
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    ASSERT_GT(seen.top, 0) << "openbox drew no title bar";
    EXPECT_TRUE(settled) << Describe(seen, usable);
}

}  // namespace
