// The evdev source on event devices that report recorded input_event sequences: presses,
// repeats, releases, dropped events, devices that come, go or are no keyboard.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hotkeys/evdev_key_source.h"
#include "tests/hotkeys/fake_evdev.h"

namespace hotkeys {
namespace {

using fakeevdev::dropped;
using fakeevdev::key;
using fakeevdev::send;
using fakeevdev::syn;

// Snapshot entries are flags: D when the key is held at the read, P when it went down since the
// previous read.
constexpr std::int16_t D = kKeyDown;
constexpr std::int16_t P = kKeyPressedSinceRead;
constexpr std::int16_t DP = kKeyDown | kKeyPressedSinceRead;

const fakeevdev::Capabilities kKeyboard{
    "fake keyboard",
    {KEY_ESC, KEY_A, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_LEFTMETA, KEY_RIGHTMETA,
     KEY_F1, KEY_F2, KEY_F5, KEY_F9, KEY_F10, KEY_F12},
    {}};
// Buttons and motion, or a single power key: neither device may count as a keyboard.
const fakeevdev::Capabilities kMouse{"fake mouse", {BTN_LEFT, BTN_RIGHT}, {REL_X, REL_Y}};
const fakeevdev::Capabilities kPowerButton{"fake power button", {KEY_POWER}, {}};

// Each test gets its own temporary directory of fake event nodes, which it gives to the source,
// and keeps the writing end of each node to feed it events.
class EvdevSourceTest : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/sb_evdev_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    // Besides cleaning up, every test checks that the source never asked to grab a device; the
    // fake only counts such requests.
    void TearDown() override {
        for (auto& [name, fd] : writers_) close(fd);
        std::filesystem::remove_all(dir_);
        EXPECT_EQ(fakeevdev::grabRequests(), 0) << "a device was grabbed";
    }

    // Keys in downAlready go into the fake kernel state, not the event stream, so a source opened
    // afterwards finds them held.
    int add(const std::string& name, const fakeevdev::Capabilities& caps,
            std::initializer_list<unsigned> downAlready = {}) {
        const int fd = fakeevdev::create(path(name), caps);
        for (unsigned code : downAlready) fakeevdev::setKernelKey(path(name), code, true);
        writers_[name] = fd;
        return fd;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    KeyStateSnapshot read(EvdevKeySource& source) {
        KeyStateSnapshot snapshot{};
        source.read(snapshot);
        return snapshot;
    }

    std::string dir_;
    std::map<std::string, int> writers_;
};

TEST_F(EvdevSourceTest, PressRepeatReleaseAndTap) {
    const int kbd = add("event0", kKeyboard);
    EvdevKeySource source(dir_);
    ASSERT_EQ(source.keyboardCount(), 1u);

    // F9 reads at index 120; a press and its report give down and pressed.
    send(kbd, {key(KEY_F9, 1), syn()});
    auto s = read(source);
    EXPECT_EQ(s[120], DP);
    EXPECT_EQ(s[121], 0);

    send(kbd, {key(KEY_F9, 2), syn(), key(KEY_F9, 2), syn(), key(KEY_F9, 2), syn()});
    EXPECT_EQ(read(source)[120], D) << "repeats are no new presses";

    send(kbd, {key(KEY_F9, 0), syn()});
    EXPECT_EQ(read(source)[120], 0);
    EXPECT_EQ(read(source)[120], 0);

    // Down and up again between two reads: seen as pressed only.
    send(kbd, {key(KEY_F1, 1), syn(), key(KEY_F1, 0), syn()});
    s = read(source);
    EXPECT_EQ(s[112], P);
    EXPECT_EQ(read(source)[112], 0);
}

TEST_F(EvdevSourceTest, ModifiersAreGenericAndSided) {
    const int kbd = add("event0", kKeyboard);
    EvdevKeySource source(dir_);
    // Left Ctrl sets both the generic entry 17 and the sided 162; right Meta sets 92, and left
    // Meta's 91 stays clear.
    send(kbd, {key(KEY_LEFTCTRL, 1), key(KEY_RIGHTMETA, 1), syn()});
    auto s = read(source);
    EXPECT_EQ(s[17], DP);
    EXPECT_EQ(s[162], DP);
    EXPECT_EQ(s[163], 0);
    EXPECT_EQ(s[92], DP);
    EXPECT_EQ(s[91], 0);
    // Changing sides within one report keeps 17 down, while the sided entry moves from 162 to 163.
    send(kbd, {key(KEY_RIGHTCTRL, 1), key(KEY_LEFTCTRL, 0), syn()});
    s = read(source);
    EXPECT_EQ(s[17], DP);
    EXPECT_EQ(s[162], 0);
    EXPECT_EQ(s[163], DP);
}

TEST_F(EvdevSourceTest, KeysAlreadyDownAtOpenAreDownNotPressed) {
    // F5 (116) is held before the open, so it reads as down without a press.
    add("event0", kKeyboard, {KEY_F5});
    EvdevKeySource source(dir_);
    EXPECT_EQ(read(source)[116], D);
}

TEST_F(EvdevSourceTest, DroppedEventsAreMadeUpFromTheDeviceState) {
    const int kbd = add("event0", kKeyboard);
    EvdevKeySource source(dir_);
    send(kbd, {key(KEY_F9, 1), syn()});
    // The fake's kernel state does not follow sent events, so it is set to agree with them, as on
    // a real device.
    fakeevdev::setKernelKey(path("event0"), KEY_F9, true);
    EXPECT_EQ(read(source)[120], DP);

    // The kernel's buffer ran over: F9 went up and F1 and F2 down meanwhile, and what follows
    // the drop in the buffer is stale.
    fakeevdev::setKernelKey(path("event0"), KEY_F9, false);
    fakeevdev::setKernelKey(path("event0"), KEY_F1, true);
    fakeevdev::setKernelKey(path("event0"), KEY_F2, true);
    // Up to the next report, the F12 press after SYN_DROPPED is stale and must be ignored. The
    // state comes from the kernel bits instead: F9 up, F1 (112) and F2 (113) down and pressed.
    send(kbd, {dropped(), key(KEY_F12, 1), syn()});
    auto s = read(source);
    EXPECT_EQ(s[120], 0);
    EXPECT_EQ(s[112], DP);
    EXPECT_EQ(s[113], DP);
    EXPECT_EQ(s[123], 0);

    // Then on as before.
    send(kbd, {key(KEY_F1, 0), syn()});
    s = read(source);
    EXPECT_EQ(s[112], 0);
    EXPECT_EQ(s[113], D);
}

TEST_F(EvdevSourceTest, StateIsCombinedAcrossKeyboards) {
    const int a = add("event0", kKeyboard);
    const int b = add("event1", kKeyboard);
    EvdevKeySource source(dir_);
    ASSERT_EQ(source.keyboardCount(), 2u);
    send(a, {key(KEY_LEFTCTRL, 1), syn()});
    send(b, {key(KEY_LEFTCTRL, 1), key(KEY_A, 1), syn()});
    auto s = read(source);
    EXPECT_EQ(s[17], DP);
    EXPECT_EQ(s['A'], DP);
    send(a, {key(KEY_LEFTCTRL, 0), syn()});
    EXPECT_EQ(read(source)[17], D) << "still held on the other keyboard";
    send(b, {key(KEY_LEFTCTRL, 0), syn()});
    EXPECT_EQ(read(source)[17], 0);
}

TEST_F(EvdevSourceTest, OnlyKeyboardsAreRead) {
    // Only event2 counts; a node whose name does not start with event is left out, even with
    // keyboard keys.
    const int mouse = add("event0", kMouse);
    add("event1", kPowerButton);
    add("mouse0", kKeyboard);  // not an event node
    const int kbd = add("event2", kKeyboard);
    EvdevKeySource source(dir_);
    EXPECT_EQ(source.keyboardCount(), 1u);
    send(mouse, {key(BTN_LEFT, 1), syn()});
    send(kbd, {key(KEY_ESC, 1), syn()});
    auto s = read(source);
    EXPECT_EQ(s[0x1B], DP);
    int others = 0;
    for (int k = 0; k < 256; ++k) others += (k != 0x1B && s[k] != 0);
    EXPECT_EQ(others, 0);
}

TEST_F(EvdevSourceTest, DevicesThatComeAndGoAreFollowed) {
    const int first = add("event0", kKeyboard);
    EvdevKeySource source(dir_);
    send(first, {key(KEY_LEFTSHIFT, 1), key(KEY_F10, 1), syn()});
    EXPECT_EQ(read(source)[16], DP);

    // Plugged in later.
    const int second = add("event7", kKeyboard, {KEY_A});
    auto s = read(source);
    EXPECT_EQ(source.keyboardCount(), 2u);
    EXPECT_EQ(s['A'], D);
    send(second, {key(KEY_F2, 1), syn()});
    EXPECT_EQ(read(source)[113], DP);

    // The first one vanishes with Shift and F10 held: they are up now, and F2 on the other
    // keyboard is still down.
    ASSERT_EQ(unlink(path("event0").c_str()), 0);
    s = read(source);
    EXPECT_EQ(source.keyboardCount(), 1u);
    EXPECT_EQ(s[16], 0);
    EXPECT_EQ(s[121], 0);
    EXPECT_EQ(s[113], D);

    // And comes back under the same name, a new device.
    close(first);
    writers_.erase("event0");
    const int again = add("event0", kKeyboard);
    send(again, {key(KEY_F10, 1), syn()});
    s = read(source);
    EXPECT_EQ(source.keyboardCount(), 2u);
    EXPECT_EQ(s[121], DP);
}

TEST_F(EvdevSourceTest, NoDeviceDirectoryMeansNoKeyboard) {
    // A missing directory gives no keyboards and an all-zero snapshot, not a failure.
    EvdevKeySource source(dir_ + "/missing");
    EXPECT_EQ(source.keyboardCount(), 0u);
    const auto s = read(source);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(s[k], 0) << k;
}

// The change descriptor wakes the poller: readable after anything a keyboard or the device
// directory reports, quiet again once a read has taken it in, and quiet while nothing happens.
TEST_F(EvdevSourceTest, ChangeDescriptorTellsEveryChangeAndIsQuietAfterARead) {
    const int kbd = add("event0", kKeyboard);
    EvdevKeySource source(dir_);
    const int changes = source.changeDescriptor();
    ASSERT_GE(changes, 0);
    auto readable = [changes] {
        pollfd p{changes, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    // Takes in whatever opening the source left pending.
    read(source);
    EXPECT_FALSE(readable()) << "nothing happened";

    const std::vector<std::pair<std::string, std::function<void()>>> changesToTell = {
        {"press",
         [&] {
             send(kbd, {key(KEY_F5, 1), syn()});
         }},
        {"repeat",
         [&] {
             send(kbd, {key(KEY_F5, 2), syn()});
         }},
        {"release",
         [&] {
             send(kbd, {key(KEY_F5, 0), syn()});
         }},
        {"tap",
         [&] {
             send(kbd, {key(KEY_F1, 1), syn(), key(KEY_F1, 0), syn()});
         }},
        {"keyboard plugged in", [&] { add("event3", kKeyboard); }},
        {"keyboard unplugged", [&] { unlink(path("event3").c_str()); }},
    };
    // Each change must wake the poller, and the read after it must quiet it again before the next
    // change.
    for (const auto& [what, change] : changesToTell) {
        change();
        EXPECT_TRUE(readable()) << what;
        read(source);
        EXPECT_FALSE(readable()) << "after the read that took in: " << what;
    }
    EXPECT_EQ(source.keyboardCount(), 1u);
}

}  // namespace
}  // namespace hotkeys
