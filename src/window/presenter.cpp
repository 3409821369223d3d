#include "window/presenter.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "window/input_router.h"
#include "window/painter.h"
#include "window/ui_layout.h"

namespace Window {
namespace {

// One window at a time: Dear ImGui keeps its back ends' state per process.
std::atomic<bool> g_open{false};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

struct GlContext {
    SDL_GLContext ctx = nullptr;
    GlContext() = default;
    explicit GlContext(SDL_GLContext c) : ctx(c) {}
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext() {
        if (ctx) SDL_GL_DeleteContext(ctx);
    }
};

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A regular, readable text font when the system has one; ImGui's built-in font otherwise.
ImFont* LoadFont(float size) {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    };
    ImGuiIO& io = ImGui::GetIO();
    for (const char* path : kCandidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        if (ImFont* f = io.Fonts->AddFontFromFileTTF(path, size)) return f;
    }
    return io.Fonts->AddFontDefault();
}

// Releases the SDL video subsystem taken in Presenter::Open (and SDL itself when nothing
// else, such as the audio device, still uses it).
struct VideoSubsystem {
    VideoSubsystem() = default;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem() {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        g_open = false;
    }
};

// The frame a window manager puts around the window (0 where there is none or it is not known).
struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

Borders BordersOf(SDL_Window* w) {
    Borders b;
    if (SDL_GetWindowBordersSize(w, &b.top, &b.left, &b.bottom, &b.right) != 0) return {};
    return b;
}

// The display's usable area (without panels and docks) of the display the window is on, or
// of the first display before there is a window.
bool UsableArea(SDL_Window* w, SDL_Rect& area) {
    int display = w ? SDL_GetWindowDisplayIndex(w) : 0;
    if (display < 0) display = 0;
    return SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0;
}

// The room left for the window's own pixels in the usable area once its frame is drawn.
WindowSize Room(const SDL_Rect& area, const Borders& b) {
    return {std::max(1, area.w - b.left - b.right), std::max(1, area.h - b.top - b.bottom)};
}

}  // namespace

struct Presenter::Impl {
    Engine::Engine& engine;
    Engine::EventSystem& events;
    VideoSubsystem video;  // declared first: released last
    WindowPtr window;
    GlContext gl;
    bool imguiContext = false, imguiSdl = false, imguiGl = false;
    std::unique_ptr<Painter> painter;
    std::vector<DrawnText> drawnTexts;
    std::unique_ptr<InputRouter> input;
    bool closed = false;
    Window::WindowSize size;  // the last size the window settled at
    // A window fitted to the display before its frame was known is fitted again, once, when
    // the window manager has put the frame around it (for a few seconds after opening).
    bool refitWhenFramed = false;
    Uint64 refitUntil = 0;

    Impl(Engine::Engine& e, Engine::EventSystem& es) : engine(e), events(es) {}
    ~Impl() {
        if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
        if (imguiSdl) ImGui_ImplSDL2_Shutdown();
        if (imguiContext) ImGui::DestroyContext();
        // Members go next: the GL context, then the window, then the video subsystem.
    }

    void WindowSize(int& w, int& h) const { SDL_GetWindowSize(window.get(), &w, &h); }

    // The largest 9:16 size that fits the usable area with the window's frame, centred in it.
    void FitToDisplay() {
        SDL_Rect area;
        if (!UsableArea(window.get(), area)) return;
        const Borders b = BordersOf(window.get());
        const Window::WindowSize fit = FitPortrait(Room(area, b));
        SDL_SetWindowSize(window.get(), fit.width, fit.height);
        const int x = area.x + b.left + (area.w - b.left - b.right - fit.width) / 2;
        const int y = area.y + b.top + (area.h - b.top - b.bottom - fit.height) / 2;
        SDL_SetWindowPosition(window.get(), x, y);
        size = fit;
    }

    bool Maximised() const {
        return SDL_GetWindowFlags(window.get()) &
               (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void RefitWhenFramed() {
        if (!refitWhenFramed) return;
        const Borders b = BordersOf(window.get());
        if (Maximised() || SDL_GetTicks64() > refitUntil) {
            refitWhenFramed = false;
        } else if (b.top > 0 || b.left > 0 || b.bottom > 0 || b.right > 0) {
            refitWhenFramed = false;
            FitToDisplay();
        }
    }

    // A resize by the player (or the window manager) is brought back to 9:16; a maximised or
    // full-screen window keeps the size it was given and the canvas is letterboxed in it.
    void Resized(Window::WindowSize to) {
        if (Maximised()) {
            size = to;
            return;
        }
        Window::WindowSize limit{1 << 20, 1 << 20};
        if (SDL_Rect area; UsableArea(window.get(), area))
            limit = Room(area, BordersOf(window.get()));
        const Window::WindowSize settled = KeepPortrait(size, to, limit);
        if (!(settled == to)) SDL_SetWindowSize(window.get(), settled.width, settled.height);
        size = settled;
    }
};

Presenter::Presenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Presenter::~Presenter() = default;

std::unique_ptr<Presenter> Presenter::Open(Engine::Engine& engine, const WindowOptions& options,
                                           std::string& error, int& exitCode) {
    // Without an explicit SDL video driver, a window needs an X11 or Wayland display.
    if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        error = kNoDisplayMessage;
        exitCode = kExitNoDisplay;
        return nullptr;
    }
    if (g_open.exchange(true)) {
        error = "a window is already open";
        exitCode = kExitWindowFailed;
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string(kNoDisplayMessage) + " (" + SDL_GetError() + ")";
        exitCode = kExitNoDisplay;
        g_open = false;
        return nullptr;
    }
    if (!EnvSet("SDL_VIDEODRIVER")) {
        // SDL falls back to its off-screen driver when the display cannot be reached; a
        // player would see nothing, so that counts as no display too.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (name != "x11" && name != "wayland") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
            g_open = false;
            error = std::string(kNoDisplayMessage) + " (the display cannot be reached)";
            exitCode = kExitNoDisplay;
            return nullptr;
        }
    }
    Engine::EventSystem* es = engine.Service<Engine::EventSystem>();
    if (!es) es = &engine.SetService(std::make_shared<Engine::EventSystem>(engine));
    auto impl = std::make_unique<Impl>(engine, *es);  // from here on, Impl undoes everything
    exitCode = kExitWindowFailed;

    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const bool fitDisplay = options.width <= 0 || options.height <= 0;
    WindowSize start{options.width, options.height};
    if (fitDisplay) {
        SDL_Rect area;
        start = UsableArea(nullptr, area) ? FitPortrait({area.w, area.h}) : WindowSize{540, 960};
    }
    impl->window.reset(SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.width,
        start.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN));
    if (!impl->window) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    impl->size = start;
    // A window manager puts its frame around the window some time after it is shown; the
    // window is fitted now and again once the frame is known, so the title bar stays on the
    // screen too.
    if (fitDisplay) {
        impl->FitToDisplay();
        const Borders b = BordersOf(impl->window.get());
        impl->refitWhenFramed = b.top == 0 && b.left == 0 && b.bottom == 0 && b.right == 0;
        impl->refitUntil = SDL_GetTicks64() + 5000;
    }
    const char* glsl = "#version 150";
    impl->gl.ctx = SDL_GL_CreateContext(impl->window.get());
    if (!impl->gl.ctx) {
        // Older drivers: a plain OpenGL 3.0 context.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        impl->gl.ctx = SDL_GL_CreateContext(impl->window.get());
        glsl = "#version 130";
    }
    if (!impl->gl.ctx) {
        error = std::string("cannot create an OpenGL 3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window.get(), impl->gl.ctx);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    impl->imguiContext = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    constexpr float kFontSize = 48;
    ImFont* font = LoadFont(kFontSize);
    impl->imguiSdl = ImGui_ImplSDL2_InitForOpenGL(impl->window.get(), impl->gl.ctx);
    impl->imguiGl = impl->imguiSdl && ImGui_ImplOpenGL3_Init(glsl);
    if (!impl->imguiGl) {
        error = "cannot start the Dear ImGui back ends";
        return nullptr;
    }
    impl->painter = std::make_unique<Painter>(font, kFontSize);
    impl->input = std::make_unique<InputRouter>(engine, *es);
    SDL_StartTextInput();
    exitCode = kExitOk;
    return std::unique_ptr<Presenter>(new Presenter(std::move(impl)));
}

const std::vector<DrawnText>& Presenter::DrawnTexts() const {
    return impl_->drawnTexts;
}

int Presenter::width() const {
    int w = 0, h = 0;
    impl_->WindowSize(w, h);
    return w;
}

int Presenter::height() const {
    int w = 0, h = 0;
    impl_->WindowSize(w, h);
    return h;
}

bool Presenter::PumpEvents() {
    int w = 0, h = 0;
    impl_->WindowSize(w, h);
    impl_->input->SetScreenSize(static_cast<float>(w), static_cast<float>(h));
    impl_->events.SetScreenSize(static_cast<float>(w), static_cast<float>(h));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
             e.window.windowID == SDL_GetWindowID(impl_->window.get()))) {
            impl_->closed = true;
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESIZED &&
            e.window.windowID == SDL_GetWindowID(impl_->window.get()))
            impl_->Resized({e.window.data1, e.window.data2});
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            impl_->WindowSize(w, h);
            impl_->input->SetScreenSize(static_cast<float>(w), static_cast<float>(h));
            impl_->events.SetScreenSize(static_cast<float>(w), static_cast<float>(h));
        }
        impl_->input->Handle(e);
    }
    impl_->RefitWhenFramed();
    impl_->input->FlushTouches();
    if (Engine::Camera* cam = Engine::Camera::main()) {
        cam->pixelWidth = static_cast<float>(w);
        cam->pixelHeight = static_cast<float>(h);
    }
    return !impl_->closed;
}

void Presenter::Draw() {
    int w = 0, h = 0;
    impl_->WindowSize(w, h);
    if (Engine::Camera* cam = Engine::Camera::main()) {
        cam->pixelWidth = static_cast<float>(w);
        cam->pixelHeight = static_cast<float>(h);
    }
    impl_->events.SetScreenSize(static_cast<float>(w), static_cast<float>(h));
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Everything is drawn inside the 9:16 canvas; the bars beside (or above and below) it stay
    // black, whatever the world or the UI would spill there.
    const Engine::Rect canvas = impl_->events.CanvasToScreen(
        {0, 0, Engine::Canvas::kReferenceWidth, Engine::Canvas::kReferenceHeight});
    const ImVec2 canvasMin{canvas.x, canvas.y};
    const ImVec2 canvasMax{canvas.x + canvas.width, canvas.y + canvas.height};
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    dl.PushClipRect(canvasMin, canvasMax, false);
    const Engine::Color bg = impl_->painter->ClearColor();
    dl.AddRectFilled(canvasMin, canvasMax, ImGui::ColorConvertFloat4ToU32({bg.r, bg.g, bg.b, 1}));
    impl_->painter->DrawWorld(dl, impl_->engine);
    impl_->painter->DrawUI(dl, impl_->engine, impl_->events, SDL_GetTicks64() / 1000.0,
                           &impl_->drawnTexts);
    dl.PopClipRect();
    ImGui::Render();

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(impl_->window.get(), &dw, &dh);
    glViewport(0, 0, dw, dh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Presenter::Swap() {
    SDL_GL_SwapWindow(impl_->window.get());
}

bool Presenter::Frame(float dtSeconds) {
    bool open = PumpEvents();
    impl_->engine.Tick(dtSeconds);
    Draw();
    Swap();
    return open;
}

Engine::Clipboard::Backend SystemClipboard() {
    Engine::Clipboard::Backend b;
    b.setText = [](std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); };
    b.getText = [] {
        std::string out;
        if (char* raw = SDL_GetClipboardText()) {
            out = raw;
            // The clipboard may hold a recovery phrase: leave no copy in SDL's buffer.
            SDL_memset(raw, 0, SDL_strlen(raw));
            SDL_free(raw);
        }
        return out;
    };
    return b;
}

Pixels Presenter::ReadPixels() const {
    Pixels out;
    SDL_GL_GetDrawableSize(impl_->window.get(), &out.width, &out.height);
    if (out.width <= 0 || out.height <= 0) return {};
    const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
    std::vector<std::uint8_t> bottomUp(stride * out.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    out.rgba.resize(bottomUp.size());
    for (int y = 0; y < out.height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((out.height - 1 - y) * stride),
                    stride, out.rgba.begin() + static_cast<std::ptrdiff_t>(y * stride));
    return out;
}

}  // namespace Window
