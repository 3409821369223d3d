/*
 * Climbs the X window tree from SDL's own window to the root's direct child and measures that one.
 */
#include "window/x11_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace WindowTest {

ScreenRect FrameOnScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version before it fills info, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* dpy = info.info.x11.display;
    XSync(dpy, False);
    ::Window w = info.info.x11.window, root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    for (;;) {  // up to the child of the root
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return {};
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        w = parent;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return {};
    // x and y already mark the border's outer corner, but width leaves the border out: 800 with a
    // border of 1 gives 802.
    return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

}  // namespace WindowTest
