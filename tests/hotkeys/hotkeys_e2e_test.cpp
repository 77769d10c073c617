// The real program under a real X server: function keys pressed through XTest while another
// client has the focus play the clips of their buttons (seen in the recording audio library's
// log), and that client still gets the keys.

#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;

namespace {

// A window of another program that holds the keyboard focus and counts the keys it gets.
class FocusHolder {
  public:
    FocusHolder() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 600, 500, 80, 80, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapRaised(display_, window_);
        for (XEvent e;;) {
            XNextEvent(display_, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~FocusHolder() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    bool hasFocus() {
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        return focus == window_;
    }
    // Presses and releases of `keysym` received so far.
    std::pair<int, int> count(const char* keysym) {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == KeyPress && e.xkey.keycode == code) ++presses_;
            if (e.type == KeyRelease && e.xkey.keycode == code) ++releases_;
        }
        return {presses_, releases_};
    }

  private:
    Display* display_;
    Window window_ = 0;
    int presses_ = 0, releases_ = 0;
};

class HotkeysEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        run.install(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                    ".bass.so");
        ASSERT_TRUE(run.start({{"SB_BASS_LOG", run.path("bass.log")}}));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }
    void TearDown() override { run.kill(); }

    // Where the clip bytes of each stream made so far lie: tells clips apart.
    std::vector<std::string> streamsMade() {
        std::ifstream log(run.path("bass.log"));
        std::vector<std::string> made;
        for (std::string line; std::getline(log, line);) {
            std::istringstream words(line);
            std::string call, mem, bytes;
            words >> call >> mem >> bytes;
            if (call == "BASS_StreamCreateFile") made.push_back(bytes);
        }
        return made;
    }
    // Waits up to two seconds for `count` streams in all.
    std::vector<std::string> waitForStreams(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        auto made = streamsMade();
        while (made.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            made = streamsMade();
        }
        return made;
    }
    void press(const char* key, std::chrono::milliseconds held) {
        x.keyDown(key);
        std::this_thread::sleep_for(held);
        x.keyUp(key);
    }
    // What a click on the button plays.
    std::string clipOfClick(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        EXPECT_EQ(row.page, 0) << row.name;  // the page shown at start
        const std::size_t before = streamsMade().size();
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
        const auto made = waitForStreams(before + 1);
        EXPECT_EQ(made.size(), before + 1) << "the click on " << row.name << " played nothing";
        return made.size() > before ? made[before] : "";
    }

    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

TEST_F(HotkeysEndToEnd, F9PlaysItsButtonWhileAnotherClientHasTheFocusAndGetsTheKey) {
    FocusHolder other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.hasFocus());
    const std::size_t before = streamsMade().size();
    press("F9", 50ms);
    const auto made = waitForStreams(before + 1);
    ASSERT_EQ(made.size(), before + 1) << "F9 played nothing";
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (other.count("F9") != std::pair{1, 1} && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.count("F9"), (std::pair{1, 1})) << "the focused client lost F9";
    EXPECT_EQ(made[before], clipOfClick(54)) << "F9 played another clip than 按钮54";
}

TEST_F(HotkeysEndToEnd, F1PlaysWithTheWindowHidden) {
    const std::string clip = clipOfClick(3);
    XUnmapWindow(x.display(), window);
    x.sync();
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (x.isViewable(window) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(x.isViewable(window));
    const std::size_t before = streamsMade().size();
    press("F1", 50ms);
    const auto made = waitForStreams(before + 1);
    ASSERT_EQ(made.size(), before + 1) << "F1 played nothing";
    EXPECT_EQ(made[before], clip);
}

TEST_F(HotkeysEndToEnd, F1HeldPlaysOnce) {
    const std::size_t before = streamsMade().size();
    press("F1", 300ms);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(waitForStreams(before + 1).size(), before + 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(streamsMade().size(), before + 1);
}

TEST_F(HotkeysEndToEnd, CtrlF1PlaysNothing) {
    const std::size_t before = streamsMade().size();
    x.keyDown("Control_L");
    press("F1", 50ms);
    std::this_thread::sleep_for(30ms);
    x.keyUp("Control_L");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(streamsMade().size(), before);
    // The keys work: F1 alone plays.
    press("F1", 50ms);
    EXPECT_EQ(waitForStreams(before + 1).size(), before + 1);
}

}  // namespace
