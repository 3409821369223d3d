#include "window/x_error_trap.h"

// Xlib's type for a window id is called Window, as this module's namespace is: it is
// renamed while the header is read.
#define Window XWindowId
#include <X11/Xlib.h>
#undef Window

#include <cstdio>
#include <mutex>

namespace Window {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

std::mutex g_mutex;  // guards the fields below and keeps traps from nesting
Handler g_previous = nullptr;
bool g_seen = false;
std::string g_first;

int Record(Display* display, XErrorEvent* event) {
    std::lock_guard lock(g_mutex);
    if (!g_seen) {
        g_seen = true;
        char text[256] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        char where[96];
        std::snprintf(where, sizeof where, " on request %d.%d", event->request_code,
                      event->minor_code);
        g_first = std::string("X error ") + text + where;
    }
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() {
    std::lock_guard lock(g_mutex);
    g_seen = false;
    g_first.clear();
    g_previous = XSetErrorHandler(Record);
}

XErrorTrap::~XErrorTrap() {
    std::lock_guard lock(g_mutex);
    XSetErrorHandler(g_previous);
    g_previous = nullptr;
}

std::string XErrorTrap::FirstError() const {
    std::lock_guard lock(g_mutex);
    return g_first;
}

}  // namespace Window
