// XErrorTrap: while it lives, X protocol errors are recorded instead of reaching Xlib's
// default handler, which prints them and ends the process with exit code 1. A missing or
// broken OpenGL driver shows up as such an error while SDL makes the window and its GL
// context; with the trap the window's set-up fails and reports it instead.
#pragma once

#include <string>

namespace Window {

class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // The first error recorded since the trap was set, as text; empty when none came.
    std::string FirstError() const;
};

}  // namespace Window
