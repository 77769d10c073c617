// A second start of the real program while one runs (each from a folder of its own, the same
// user's runtime folder): the first keeps running and its window comes to the front, the
// second ends with status 0 at once; a copy killed with SIGKILL does not block the next start.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/install/process.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"

using namespace std::chrono_literals;
using installtest::TempDir;

namespace {

// The top-level window that holds `window` (itself without a window manager).
unsigned long topLevel(Display* d, unsigned long window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window w = window;
    while (XQueryTree(d, w, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return window;
}

// Position of a top-level window in the stacking order, bottom 0; -1 when not found.
int stackPosition(Display* d, unsigned long window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    int at = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == topLevel(d, window)) at = int(i);
        if (children) XFree(children);
    }
    return at;
}

class SecondStart : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        env = {{"XDG_RUNTIME_DIR", runtime.path}};
        chmod(runtime.path.c_str(), 0700);
    }
    void TearDown() override {
        if (cover) XDestroyWindow(x.display(), cover);
        XSync(x.display(), False);
    }

    // A plain window laid over the program's, on top of the stack.
    void coverWith(unsigned long window) {
        Display* d = x.display();
        int ox = 0, oy = 0;
        ASSERT_TRUE(x.clientOrigin(window, ox, oy));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        cover = XCreateWindow(d, DefaultRootWindow(d), ox, oy, 600, 400, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(d, cover);
        XSync(d, False);
    }

    TempDir runtime;
    std::map<std::string, std::string> env;
    testsupport::X11Client x;
    unsigned long cover = 0;
};

}  // namespace

TEST_F(SecondStart, BringsTheRunningWindowToTheFrontAndEnds) {
    testsupport::ProgramRunner first;
    ASSERT_TRUE(first.start(env));
    const unsigned long window = x.findWindow("YY主持", 15000);
    ASSERT_NE(window, 0u) << first.stderrText();
    struct stat st {};
    ASSERT_EQ(stat((runtime.path + "/soundboard.socket").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    coverWith(window);
    ASSERT_GT(stackPosition(x.display(), cover), stackPosition(x.display(), window));

    testsupport::ProgramRunner second;
    ASSERT_TRUE(second.start(env));
    EXPECT_EQ(second.wait(1000), 0)
        << "the second start did not end at once: " << second.stderrText();
    EXPECT_EQ(second.stderrText(), "");
    bool raised = false;
    for (int i = 0; i < 100 && !raised; ++i) {
        raised = stackPosition(x.display(), window) > stackPosition(x.display(), cover);
        if (!raised) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(raised) << "the running window was not raised";
    EXPECT_TRUE(x.isViewable(window));
    EXPECT_TRUE(first.running());
    // The second start wrote nothing beside itself and made no window.
    EXPECT_FALSE(std::filesystem::exists(second.path(".bass.so")));
}

TEST_F(SecondStart, CopyKilledWithSigkillDoesNotBlockTheNextStart) {
    {
        testsupport::ProgramRunner killed;
        ASSERT_TRUE(killed.start(env));
        ASSERT_NE(x.findWindow("YY主持", 15000), 0u) << killed.stderrText();
        killed.kill();  // SIGKILL: the socket stays behind
    }
    ASSERT_EQ(access((runtime.path + "/soundboard.socket").c_str(), F_OK), 0);
    for (int i = 0; i < 100 && x.findWindow("YY主持", 0); ++i) std::this_thread::sleep_for(20ms);
    testsupport::ProgramRunner next;
    ASSERT_TRUE(next.start(env));
    const unsigned long window = x.findWindow("YY主持", 15000);
    ASSERT_NE(window, 0u) << next.stderrText();
    EXPECT_TRUE(next.running());
    // And it answers the start after it.
    testsupport::ProgramRunner after;
    ASSERT_TRUE(after.start(env));
    EXPECT_EQ(after.wait(1000), 0) << after.stderrText();
    EXPECT_EQ(after.stderrText(), "");
    EXPECT_TRUE(next.running());
}
