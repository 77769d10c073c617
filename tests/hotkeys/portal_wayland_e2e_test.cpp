// The real program as a native Wayland client of a headless weston, with no X server and no
// readable input devices, its keys from the desktop's shortcuts portal: the real
// xdg-desktop-portal frontend on a private session bus, with the test's own global-shortcuts
// backend (tests/support/shortcuts_backend) behind it. The key source choice finds the portal
// by itself; a shortcut the backend fires reaches the program only through the frontend, and
// F9 is heard on the sink as button 54's clip.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/backend_portal.h"
#include "tests/support/clip_checks.h"
#include "tests/support/clip_recognition.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/program_runner.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/weston.h"

using namespace std::chrono_literals;
using testsupport::SinkRecorder;

namespace {

// Whether this machine has an input event device this process can read: the choice would take
// evdev then, so the test names the portal itself.
bool eventDeviceReadable() {
    DIR* dir = opendir("/dev/input");
    if (!dir) return false;
    bool readable = false;
    while (const dirent* e = readdir(dir)) {
        if (std::string(e->d_name).rfind("event", 0) != 0) continue;
        const int fd = open(("/dev/input/" + std::string(e->d_name)).c_str(), O_RDONLY);
        if (fd >= 0) {
            close(fd);
            readable = true;
        }
    }
    closedir(dir);
    return readable;
}

class PortalKeysOnWayland : public testing::Test {
  protected:
    void SetUp() override {
        weston = std::make_unique<testsupport::Weston>();
        ASSERT_TRUE(weston->ok()) << weston->problem();
        portal = std::make_unique<testsupport::BackendPortal>();
        ASSERT_TRUE(portal->ok()) << portal->problem();
    }
    void TearDown() override {
        run.kill();
        portal.reset();
        weston.reset();
    }

    // Starts the program natively on weston, without DISPLAY, and returns once the portal's
    // session is open.
    void startProgram() {
        auto env = portal->clientEnvironment();
        for (const auto& [name, value] : weston->clientEnvironment()) env[name] = value;
        env["QT_LOGGING_RULES"] = "soundboard.keys.info=true";
        std::vector<std::string> unset = {"DISPLAY", "SOUNDBOARD_KEY_SOURCE"};
        if (eventDeviceReadable()) {
            std::printf(
                "input event devices are readable here: the portal is named with "
                "SOUNDBOARD_KEY_SOURCE=portal\n");
            env["SOUNDBOARD_KEY_SOURCE"] = "portal";
            unset.pop_back();
        }
        ASSERT_TRUE(run.start(env, unset));
        ASSERT_TRUE(waitFor("shortcuts portal: session ", 20s))
            << run.stderrText() << portal->log() << portal->backendLog();
        // The shortcuts are bound after the session opens.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (portal->backendLog().find("BindShortcuts ") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the program bound no shortcuts\n"
                << run.stderrText() << portal->log() << portal->backendLog();
            std::this_thread::sleep_for(20ms);
        }
    }

    bool waitFor(const std::string& said, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (run.stderrText().find(said) == std::string::npos) {
            if (!run.running() || std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::unique_ptr<testsupport::Weston> weston;
    std::unique_ptr<testsupport::BackendPortal> portal;
    testsupport::ProgramRunner run;
};

TEST_F(PortalKeysOnWayland, ChoiceTakesThePortalAndBindsTheProgramsKeys) {
    startProgram();
    const std::string said = run.stderrText();
    if (!eventDeviceReadable()) {
        EXPECT_NE(said.find("key source: the desktop's shortcuts portal (a Wayland session"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(said.find("Hotkeys are off"), std::string::npos) << said;

    // The backend holds one session, with F1 to F12 and the stop key, nothing else.
    std::set<std::string> ids;
    std::set<std::string> sessions;
    std::istringstream lines(portal->bound());
    for (std::string line; std::getline(lines, line);) {
        // dbus-send prints each string of the answer as: string "session id"
        const auto open = line.find("string \"");
        if (open == std::string::npos) continue;
        const std::string entry = line.substr(open + 8, line.rfind('"') - open - 8);
        sessions.insert(entry.substr(0, entry.find(' ')));
        ids.insert(entry.substr(entry.find(' ') + 1));
    }
    EXPECT_EQ(sessions.size(), 1u) << portal->backendLog() << said;
    const std::set<std::string> expected = {"F1", "F2", "F3",  "F4",  "F5",  "F6",   "F7",
                                            "F8", "F9", "F10", "F11", "F12", "Pause"};
    EXPECT_EQ(ids, expected) << portal->backendLog();
}

TEST_F(PortalKeysOnWayland, F9IsHeardAsButton54) {
    SinkRecorder recorder("test_sink_a");
    ASSERT_TRUE(recorder.start()) << "cannot record the default sink's monitor";
    startProgram();

    const std::size_t mark = recorder.size();
    ASSERT_EQ(portal->press("F9"), 1) << portal->backendLog();
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(portal->release("F9"), 1) << portal->backendLog();
    const std::vector<int16_t> pcm = testsupport::recorded(recorder, mark, 2500ms);
    const long onset = testsupport::firstLoudSample(pcm, testsupport::kSound);
    ASSERT_GE(onset, 0) << "F9 through the portal played nothing\n"
                        << run.stderrText() << portal->backendLog();
    std::printf("F9 fired by the backend -> clip at the sink's monitor: %.1f ms\n",
                onset * 1000.0 / SinkRecorder::kRate);

    // The recording is button 54's clip, not one of the other function keys'.
    const testsupport::Recognised clip =
        testsupport::recogniseFunctionKeyClip(pcm, SinkRecorder::kRate);
    EXPECT_EQ(clip.button, 54) << "likeness " << clip.likeness;
    EXPECT_GT(clip.likeness, 0.9);
}

}  // namespace
