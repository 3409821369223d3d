// The X error trap: an X protocol error while it lives is recorded (the first one, as text)
// instead of ending the process, and the handler that was there before comes back after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Xlib's type for a window id is called Window, as the window module's namespace is.
#define Window XWindowId
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#undef Window

#include "window/x_error_trap.h"

namespace {

int g_outerErrors = 0;
int CountOuter(Display*, XErrorEvent*) {
    ++g_outerErrors;
    return 0;
}

class XErrorTrapTest : public ::testing::Test {
protected:
    Display* display = nullptr;
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no X display (CTest runs this under xvfb-run)";
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "cannot open the X display";
        g_outerErrors = 0;
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    // Requests on a window id nobody made: the server answers with BadWindow.
    void MapNoWindow() {
        XMapWindow(display, 0x7ffffff0);
        XSync(display, False);
    }
    void DestroyNoWindow() {
        XDestroyWindow(display, 0x7ffffff1);
        XSync(display, False);
    }
};

TEST_F(XErrorTrapTest, RecordsTheFirstErrorAndGivesTheOldHandlerBack) {
    auto* before = XSetErrorHandler(CountOuter);
    {
        const Window::XErrorTrap trap;
        EXPECT_EQ(trap.FirstError(), "");
        MapNoWindow();
        DestroyNoWindow();  // a later error does not replace the first
        const std::string first = trap.FirstError();
        EXPECT_NE(first.find("X error BadWindow"), std::string::npos) << first;
        EXPECT_NE(first.find(" on request " + std::to_string(X_MapWindow) + ".0"),
                  std::string::npos)
            << first;
        EXPECT_EQ(g_outerErrors, 0) << "the trap, not the handler before it, saw the errors";
    }
    {
        const Window::XErrorTrap again;
        EXPECT_EQ(again.FirstError(), "") << "a new trap starts with nothing recorded";
        DestroyNoWindow();
        EXPECT_NE(again.FirstError().find(" on request " + std::to_string(X_DestroyWindow)),
                  std::string::npos)
            << again.FirstError();
    }
    MapNoWindow();
    EXPECT_EQ(g_outerErrors, 1) << "after the trap, errors reach the handler that was set before";
    XSetErrorHandler(before);
}

}  // namespace
