// Which key-state source the session gets, and what the user is told when it is not the best.

#include "hotkeys/source_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "hotkeys/evdev_key_source.h"
#include "hotkeys/x11_key_source.h"
#include "tests/hotkeys/fake_evdev.h"

namespace hotkeys {
namespace {

// Which concrete source type the chosen pointer must turn out to be.
enum class Kind { X11, Evdev, None };

struct ChoiceCase {
    std::string name;
    bool display;            // DISPLAY names the test X server (else it is unset)
    const char* badDisplay;  // or names this display that cannot be opened
    bool wayland;            // WAYLAND_DISPLAY set
    bool keyboard;           // a readable keyboard in the input directory
    Kind expected;
    bool waylandWithoutDevices;          // what the window is told
    std::vector<std::string> stderrHas;  // nothing on stderr when empty
    // Defaults to null so the cases that force nothing can leave it out.
    const char* forced = nullptr;        // SOUNDBOARD_KEY_SOURCE
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// SetUp needs the test X server's DISPLAY and saves it so TearDown can restore it after cases that
// unset or replace it; each case gets a fresh temporary directory as its input directory.
class SourceChoiceTest : public testing::TestWithParam<ChoiceCase> {
  protected:
    void SetUp() override {
        const char* display = getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "needs the test X server";
        display_ = display;
        // mkdtemp fills in the trailing XXXXXX in place, so the template must be a writable array.
        char dir[] = "/tmp/sb_choice_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv(kKeySourceVariable);
        // The fake keyboard's descriptor is held open for the whole case and closed here.
        if (writer_ >= 0) close(writer_);
        std::filesystem::remove_all(dir_);
    }
    std::string display_, dir_;
    int writer_ = -1;
};

TEST_P(SourceChoiceTest, Chooses) {
    const ChoiceCase& c = GetParam();
    // DISPLAY is one of three things: the real test server, a display that cannot be opened, or
    // unset.
    if (c.display)
        setenv("DISPLAY", display_.c_str(), 1);
    else if (c.badDisplay)
        setenv("DISPLAY", c.badDisplay, 1);
    else
        unsetenv("DISPLAY");
    if (c.wayland)
        setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    else
        unsetenv("WAYLAND_DISPLAY");
    if (c.forced)
        setenv(kKeySourceVariable, c.forced, 1);
    else
        unsetenv(kKeySourceVariable);
    if (c.keyboard)
        writer_ = fakeevdev::create(dir_ + "/event3", {"fake keyboard", {KEY_A, KEY_F1}, {}});

    testing::internal::CaptureStderr();
    // Starts as the opposite of the expected value, so the check below passes only if
    // chooseKeyStateSource wrote the flag.
    bool waylandWithoutDevices = !c.waylandWithoutDevices;
    // The temporary directory stands in for the input directory, so only the fake keyboard, if
    // any, can be found.
    auto source = chooseKeyStateSource(dir_, &waylandWithoutDevices);
    const std::string said = testing::internal::GetCapturedStderr();

    // Even with hotkeys off a source is returned, a NoKeyStateSource, never null.
    ASSERT_NE(source, nullptr);
    switch (c.expected) {
        case Kind::X11:
            EXPECT_NE(dynamic_cast<X11KeySource*>(source.get()), nullptr);
            break;
        case Kind::Evdev:
            EXPECT_NE(dynamic_cast<EvdevKeySource*>(source.get()), nullptr);
            break;
        case Kind::None:
            EXPECT_NE(dynamic_cast<NoKeyStateSource*>(source.get()), nullptr);
            break;
    }
    if (c.stderrHas.empty()) {
        EXPECT_EQ(said, "");
    }
    for (const std::string& part : c.stderrHas)
        EXPECT_NE(said.find(part), std::string::npos) << "\"" << part << "\" not in: " << said;
    // Whatever the user is told fits on at most one line of stderr.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(waylandWithoutDevices, c.waylandWithoutDevices);
    // The way out is the desktop's shortcuts, never access to every keyboard on the machine.
    EXPECT_EQ(said.find("input' group"), std::string::npos) << said;
    EXPECT_EQ(said.find("usermod"), std::string::npos) << said;
}

// clang-format off
const ChoiceCase kCases[] = {
    {"X11Session", true, nullptr, false, true, Kind::X11, false, {}},
    {"WaylandWithReadableKeyboard", true, nullptr, true, true, Kind::Evdev, false, {}},
    {"WaylandWithoutKeyboardFallsBackToXWayland", true, nullptr, true, false, Kind::X11, true,
     {"XWayland", "only while an X11 program has the focus", "soundboard --play N",
      kWaylandShortcutsSection}},
    {"NoDisplayButAKeyboard", false, nullptr, false, true, Kind::Evdev, false, {}},
    {"NothingWorks", false, ":987", true, false, Kind::None, true,
     {"Hotkeys are off", "\":987\" cannot be opened", "no keyboard under", "soundboard --stop",
      kWaylandShortcutsSection}},
    {"NothingAtAll", false, nullptr, false, false, Kind::None, false,
     {"Hotkeys are off", "DISPLAY is not set", kWaylandShortcutsSection}},
    {"ForcedX11InAWaylandSessionWithAKeyboard", true, nullptr, true, true, Kind::X11, false, {},
     "x11"},
    {"ForcedX11WithoutDisplay", false, nullptr, false, true, Kind::None, false,
     {"Hotkeys are off", "SOUNDBOARD_KEY_SOURCE=x11", "DISPLAY is not set"}, "x11"},
    {"ForcedEvdevInAnX11Session", true, nullptr, false, true, Kind::Evdev, false, {}, "evdev"},
    {"ForcedEvdevWithoutKeyboardWaitsForOne", true, nullptr, true, false, Kind::Evdev, false, {},
     "evdev"},
    {"ForcedNone", true, nullptr, false, true, Kind::None, false, {}, "none"},
    // The portal talks over the running application's event loop; this test has none.
    {"ForcedPortalWithoutApplication", true, nullptr, true, false, Kind::None, false,
     {"Hotkeys are off", "SOUNDBOARD_KEY_SOURCE=portal"}, "portal"},
    {"UnknownNameIsIgnored", true, nullptr, false, false, Kind::X11, false,
     {"SOUNDBOARD_KEY_SOURCE=wayland names no key source"}, "wayland"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Choice, SourceChoiceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace hotkeys
