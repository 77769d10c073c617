// The X11 source against a real X server, keys pressed through XTest.

// gtest first: Xlib's macros (None, Bool ...) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <functional>
#include <thread>

#include "hotkeys/x11_key_source.h"

namespace hotkeys {
namespace {

using namespace std::chrono_literals;

// Each snapshot entry is a set of flags: D is a key held at the time of the read, P is a key
// pressed since the previous read, and DP is both, which is what the first read after a press
// shows.
constexpr std::int16_t D = kKeyDown;
constexpr std::int16_t P = kKeyPressedSinceRead;
constexpr std::int16_t DP = kKeyDown | kKeyPressedSinceRead;
// F9 and F10 are the snapshot indexes of those keys. The mapping test relies on F10 having a
// number different from F9's.
constexpr int kVkF9 = 120, kVkF10 = 121;

// The fixture keeps its own display connection for injecting keys through XTest, separate from the
// connection the source opens for reading.
class X11SourceTest : public testing::Test {
  protected:
    void SetUp() override {
        keyboard_ = XOpenDisplay(nullptr);
        ASSERT_NE(keyboard_, nullptr) << "no X display (DISPLAY=" << getenv("DISPLAY") << ")";
        int event, error, major, minor;
        // Every key in these tests is injected with XTestFakeKeyEvent, so a server without the
        // XTest extension fails here rather than in each test.
        ASSERT_TRUE(XTestQueryExtension(keyboard_, &event, &error, &major, &minor));
    }
    void TearDown() override {
        if (keyboard_) XCloseDisplay(keyboard_);
    }

    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. Callers follow with ASSERT_TRUE on the result.
    std::unique_ptr<X11KeySource> openSource() {
        std::string why;
        auto source = X11KeySource::open(nullptr, &why);
        EXPECT_NE(source, nullptr) << why;
        return source;
    }
    KeyCode code(KeySym sym) { return XKeysymToKeycode(keyboard_, sym); }
    // XSync waits until the server has handled the fake event, so a read made afterwards can
    // already see it.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(keyboard_, code(sym), down, CurrentTime);
        XSync(keyboard_, False);
    }
    // Reads once every 10 ms, as the poller does, until `until` holds for one snapshot; gives
    // up after two seconds. Every snapshot read goes to `seen`.
    KeyStateSnapshot readUntil(KeyStateSource& source,
                               const std::function<bool(const KeyStateSnapshot&)>& until,
                               std::vector<KeyStateSnapshot>* seen = nullptr) {
        // When the deadline passes, the last snapshot is returned even if `until` never held. The
        // caller's EXPECT then reports the wrong value instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            // The snapshot is zeroed first, so any entry the source leaves alone reads as 0.
            KeyStateSnapshot snapshot{};
            source.read(snapshot);
            if (seen) seen->push_back(snapshot);
            if (until(snapshot) || std::chrono::steady_clock::now() > deadline) return snapshot;
            std::this_thread::sleep_for(10ms);
        }
    }
    static bool changed(const KeyStateSnapshot& s, int vk) { return s[vk] != 0; }

    Display* keyboard_ = nullptr;
};

TEST_F(X11SourceTest, PressHoldRelease) {
    auto source = openSource();
    ASSERT_TRUE(source);
    key(XK_F9, true);
    // The first read after the press carries both flags. The 20 ms wait and the read after it show
    // the pressed flag cleared by that read, leaving only D while the key stays held.
    auto s = readUntil(*source, [](auto& s) { return changed(s, kVkF9); });
    EXPECT_EQ(s[kVkF9], DP);
    EXPECT_EQ(s[kVkF10], 0);
    std::this_thread::sleep_for(20ms);
    KeyStateSnapshot held{};
    source->read(held);
    EXPECT_EQ(held[kVkF9], D);
    key(XK_F9, false);
    // This waits past reads that still show the key held, until the release reaches the source.
    s = readUntil(*source, [](auto& s) { return s[kVkF9] != D; });
    EXPECT_EQ(s[kVkF9], 0);
}

TEST_F(X11SourceTest, ShortTapBetweenTwoReadsIsSeenAsPressed) {
    auto source = openSource();
    ASSERT_TRUE(source);
    KeyStateSnapshot before{};
    source->read(before);
    ASSERT_EQ(before[kVkF9], 0);
    // XFlush sends the press without waiting for it. Down and up then both land, 2 ms apart,
    // between two reads. The source must still report the press (P) even though the key is no
    // longer down (no D).
    XTestFakeKeyEvent(keyboard_, code(XK_F9), True, CurrentTime);
    XFlush(keyboard_);
    std::this_thread::sleep_for(2ms);
    XTestFakeKeyEvent(keyboard_, code(XK_F9), False, CurrentTime);
    XSync(keyboard_, False);
    std::vector<KeyStateSnapshot> seen;
    auto s = readUntil(
        *source, [](auto& s) { return changed(s, kVkF9); }, &seen);
    EXPECT_EQ(s[kVkF9], P);
    for (const auto& snapshot : seen) EXPECT_GE(snapshot[kVkF9], 0) << "seen down";
    // The pressed flag is given only once. The read after it shows nothing for F9.
    KeyStateSnapshot after{};
    source->read(after);
    EXPECT_EQ(after[kVkF9], 0);
}

// F9 is already down before the source opens. The source reports it as held (D) but not pressed
// (P), since the press came before its first read.
TEST_F(X11SourceTest, KeysDownAtStartAreDownNotPressed) {
    key(XK_F9, true);
    auto source = openSource();
    ASSERT_TRUE(source);
    KeyStateSnapshot s{};
    source->read(s);
    EXPECT_EQ(s[kVkF9], D);
    key(XK_F9, false);
    s = readUntil(*source, [](auto& s) { return s[kVkF9] != D; });
    EXPECT_EQ(s[kVkF9], 0);
}

TEST_F(X11SourceTest, ModifiersAreGenericAndSided) {
    auto source = openSource();
    ASSERT_TRUE(source);
    key(XK_Control_L, true);
    key(XK_Shift_R, true);
    // Pressing left Control must set 17 and 162 and leave 163 clear. Pressing right Shift must set
    // 16 and 161 and leave 160 clear.
    auto s = readUntil(*source, [](auto& s) { return changed(s, 17) && changed(s, 16); });
    EXPECT_EQ(s[17], DP);
    EXPECT_EQ(s[162], DP);
    EXPECT_EQ(s[163], 0);
    EXPECT_EQ(s[16], DP);
    EXPECT_EQ(s[161], DP);
    EXPECT_EQ(s[160], 0);
    key(XK_Control_L, false);
    key(XK_Shift_R, false);
    s = readUntil(*source, [](auto& s) { return s[17] == 0 && s[16] == 0; });
    EXPECT_EQ(s[17], 0);
    EXPECT_EQ(s[16], 0);
}

// The key is only watched: the focused client gets it, and can even grab the keyboard, as a
// full-screen game does, while the source goes on seeing keys.
TEST_F(X11SourceTest, KeysAreNotTakenFromTheFocusedClient) {
    auto source = openSource();
    ASSERT_TRUE(source);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(other, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(other, window);
    // XNextEvent blocks until the MapNotify selected above arrives. X refuses input focus on a
    // window that is not yet viewable, so focusing must wait for this.
    for (XEvent e;;) {  // until it is mapped
        XNextEvent(other, &e);
        if (e.type == MapNotify) break;
    }
    XSetInputFocus(other, window, RevertToParent, CurrentTime);
    XSync(other, False);

    auto pressAndExpect = [&](const char* when) {
        key(XK_F9, true);
        key(XK_F9, false);
        std::vector<KeyStateSnapshot> seen;
        auto s = readUntil(
            *source, [](auto& s) { return changed(s, kVkF9); }, &seen);
        EXPECT_NE(s[kVkF9], 0) << when << ": the source did not see F9";
        int presses = 0, releases = 0;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        // XPending is checked first, so the loop never blocks in XNextEvent. Exactly one press and
        // one release must reach the other client while the source also sees F9.
        while ((presses == 0 || releases == 0) && std::chrono::steady_clock::now() < deadline) {
            while (XPending(other)) {
                XEvent e;
                XNextEvent(other, &e);
                if (e.type == KeyPress && e.xkey.keycode == code(XK_F9)) ++presses;
                if (e.type == KeyRelease && e.xkey.keycode == code(XK_F9)) ++releases;
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(presses, 1) << when << ": the focused client did not get F9";
        EXPECT_EQ(releases, 1) << when;
    };

    pressAndExpect("with the focus");
    // This fails if any client already holds a keyboard grab. In that case the second round would
    // not test this client's grab.
    EXPECT_EQ(XGrabKeyboard(other, window, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess)
        << "someone holds a grab";
    XSync(other, False);
    pressAndExpect("under the other client's grab");
    XUngrabKeyboard(other, CurrentTime);
    XDestroyWindow(other, window);
    XCloseDisplay(other);
}

TEST_F(X11SourceTest, FollowsKeyboardMappingChanges) {
    auto source = openSource();
    ASSERT_TRUE(source);
    const KeyCode f9 = code(XK_F9);
    int perCode = 0;
    // perCode is the number of keysyms per keycode. The saved row is written back unchanged
    // afterwards and then freed with XFree, as XGetKeyboardMapping requires.
    KeySym* saved = XGetKeyboardMapping(keyboard_, f9, 1, &perCode);
    ASSERT_NE(saved, nullptr);

    // The F9 key now says F10.
    std::vector<KeySym> f10(perCode, NoSymbol);
    f10[0] = XK_F10;
    XChangeKeyboardMapping(keyboard_, f9, perCode, f10.data(), 1);
    XTestFakeKeyEvent(keyboard_, f9, True, CurrentTime);
    XSync(keyboard_, False);
    auto s = readUntil(*source, [](auto& s) { return changed(s, kVkF10) || changed(s, kVkF9); });
    // The physical F9 key, now mapped to F10, must show up under F10 only. This proves the source
    // translates through the current mapping rather than one read at start-up.
    EXPECT_EQ(s[kVkF10], DP);
    EXPECT_EQ(s[kVkF9], 0);
    XTestFakeKeyEvent(keyboard_, f9, False, CurrentTime);

    XChangeKeyboardMapping(keyboard_, f9, perCode, saved, 1);
    XFree(saved);
    key(XK_F9, true);
    s = readUntil(*source, [](auto& s) { return changed(s, kVkF9); });
    EXPECT_EQ(s[kVkF9], DP);
    key(XK_F9, false);
}

TEST(X11Source, MissingDisplaySaysWhy) {
    std::string why;
    // :987 names a display that cannot be opened. The failure must return null and put the display
    // name into `why`.
    EXPECT_EQ(X11KeySource::open(":987", &why), nullptr);
    EXPECT_NE(why.find(":987"), std::string::npos) << why;
}

}  // namespace
}  // namespace hotkeys
