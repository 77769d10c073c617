// The real program as in a Wayland session whose input devices cannot be read, its keys from the
// real shortcuts portal: xdg-desktop-portal with its KDE backend and kglobalaccel on the test's
// X server, over a private session bus. Keys pressed through XTest reach the program only as the
// portal's Activated and Deactivated: F9 is heard on the sink as button 54's clip, a held F1
// plays once, Ctrl+F1 plays nothing, and a portal that quits is asked again by itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/clip_checks.h"
#include "tests/support/clip_recognition.h"
#include "tests/support/focus_holder.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/portal_desktop.h"
#include "tests/support/program_runner.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;
using testsupport::SinkRecorder;

namespace {

class PortalKeys : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        desktop = std::make_unique<testsupport::PortalDesktop>(std::getenv("DISPLAY"));
        ASSERT_TRUE(desktop->ok()) << desktop->problem();
    }
    void TearDown() override {
        run.kill();
        desktop.reset();
    }

    // Starts the program as in a Wayland session, its keys from the portal; with the recording
    // audio library unless `heard`. Returns once the portal's session is open.
    void startProgram(bool heard) {
        if (!heard && !std::filesystem::exists(run.path(".bass.so")))
            run.link(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                     ".bass.so");
        auto env = desktop->clientEnvironment();
        env["WAYLAND_DISPLAY"] = "sb-no-compositor";
        env["SOUNDBOARD_KEY_SOURCE"] = "portal";
        env["QT_LOGGING_RULES"] = "soundboard.keys.info=true";
        env["SB_BASS_LOG"] = run.path("bass.log");
        ASSERT_TRUE(run.start(env));
        ASSERT_NE(x.findWindow("YY主持", 15000), 0u) << run.stderrText();
        ASSERT_TRUE(waitForSessions(1, 15s)) << run.stderrText() << desktop->log();
        // kglobalaccel grabs the keys as it binds them; give it a moment past the answer.
        std::this_thread::sleep_for(300ms);
    }
    // Waits for the `count`th line of the program's stderr that says the portal's session is
    // open.
    bool waitForSessions(int count, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::string said = run.stderrText();
            int seen = 0;
            for (std::size_t at = 0;
                 (at = said.find("shortcuts portal: session ", at)) != std::string::npos; ++at) {
                const std::string line = said.substr(at, said.find('\n', at) - at);
                if (line.find(" open, ") != std::string::npos) ++seen;
            }
            if (seen >= count) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    std::size_t streamsMade() {
        std::ifstream log(run.path("bass.log"));
        std::size_t made = 0;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("BASS_StreamCreateFile", 0) == 0) ++made;
        return made;
    }
    // Whether the stream of the last play was stopped and freed, within `wait`.
    bool lastStreamStopped(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            std::ifstream log(run.path("bass.log"));
            std::string handle;
            bool stopped = false, freed = false;
            for (std::string line; std::getline(log, line);) {
                if (line.rfind("BASS_StreamCreateFile", 0) == 0) {
                    handle = line.substr(line.rfind(' ') + 1);
                    stopped = freed = false;
                } else if (!handle.empty() && line == "BASS_ChannelStop " + handle) {
                    stopped = true;
                } else if (stopped && line == "BASS_StreamFree " + handle) {
                    freed = true;
                }
            }
            if (freed) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    std::size_t waitForStreams(std::size_t count, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (streamsMade() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return streamsMade();
    }

    testsupport::X11Client x;
    std::unique_ptr<testsupport::PortalDesktop> desktop;
    testsupport::ProgramRunner run;
};

TEST_F(PortalKeys, F9IsHeardAsButton54) {
    SinkRecorder recorder("test_sink_a");
    ASSERT_TRUE(recorder.start()) << "cannot record the default sink's monitor";
    startProgram(true);
    EXPECT_NE(run.stderrText().find("key source: the desktop's shortcuts portal"),
              std::string::npos)
        << run.stderrText();

    const std::size_t mark = recorder.size();
    x.key("F9");
    const std::vector<int16_t> pcm = testsupport::recorded(recorder, mark, 2500ms);
    const long onset = testsupport::firstLoudSample(pcm, testsupport::kSound);
    ASSERT_GE(onset, 0) << "F9 through the portal played nothing\n" << run.stderrText();
    std::printf("F9 through the portal -> clip at the sink's monitor: %.1f ms\n",
                onset * 1000.0 / SinkRecorder::kRate);

    // The recording is button 54's clip, not one of the other function keys'.
    const testsupport::Recognised clip =
        testsupport::recogniseFunctionKeyClip(pcm, SinkRecorder::kRate);
    EXPECT_EQ(clip.button, 54) << "likeness " << clip.likeness;
    EXPECT_GT(clip.likeness, 0.9);
}

TEST_F(PortalKeys, F1HeldTwoSecondsPlaysOnce) {
    startProgram(false);
    x.keyDown("F1");
    std::this_thread::sleep_for(2s);
    x.keyUp("F1");
    EXPECT_EQ(waitForStreams(2, 700ms), 1u) << run.stderrText();
    // Pressed again, it plays again.
    x.key("F1");
    EXPECT_EQ(waitForStreams(2, 2s), 2u) << run.stderrText();
}

TEST_F(PortalKeys, CtrlF1PlaysNothing) {
    startProgram(false);
    x.keyDown("Control_L");
    x.key("F1");
    x.keyUp("Control_L");
    EXPECT_EQ(waitForStreams(1, 1s), 0u) << run.stderrText();
    // F1 alone does, in the same run.
    x.key("F1");
    EXPECT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
}

TEST_F(PortalKeys, PortalThatQuitsIsAskedAgain) {
    startProgram(false);
    x.key("F9");
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
    ASSERT_TRUE(desktop->stopPortal());
    // The bus starts it again for the program's next CreateSession.
    ASSERT_TRUE(waitForSessions(2, 15s)) << run.stderrText() << desktop->log();
    EXPECT_NE(run.stderrText().find("session lost (the portal quit)"), std::string::npos)
        << run.stderrText();
    std::this_thread::sleep_for(300ms);
    x.key("F9");
    EXPECT_EQ(waitForStreams(2, 2s), 2u) << run.stderrText() << desktop->log();
}

TEST_F(PortalKeys, PauseStopsTheClip) {
    startProgram(false);
    x.key("F9");
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
    ASSERT_FALSE(lastStreamStopped(0ms));
    x.key("Pause");
    EXPECT_TRUE(lastStreamStopped(2s)) << "Pause did not stop the clip\n" << run.stderrText();
}

TEST_F(PortalKeys, ASecondStartGetsTheKeysAgain) {
    startProgram(false);
    x.key("F9");
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
    // Ended as the session's end ends it; it closes its window and exits.
    ::kill(run.pid(), SIGTERM);
    ASSERT_EQ(run.wait(10000), 0) << "the first start did not end\n" << run.stderrText();
    // The desktop hands the keys to the same session token again.
    startProgram(false);
    x.key("F9");
    EXPECT_EQ(waitForStreams(2, 2s), 2u) << run.stderrText() << desktop->log();
}

TEST_F(PortalKeys, KeysComeBackWhenTheKeyServiceIsRestarted) {
    startProgram(false);
    x.key("F9");
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
    ASSERT_TRUE(desktop->killKeyService());
    const auto killed = std::chrono::steady_clock::now();
    // Pressed again and again, as a user would, until a press plays: the keys are back.
    std::size_t made = 1;
    while (made == 1 && std::chrono::steady_clock::now() - killed < 15s) {
        x.key("F9");
        made = waitForStreams(2, 250ms);
    }
    ASSERT_EQ(made, 2u) << "no key since kglobalaccel was killed\n"
                        << run.stderrText() << desktop->log();
    std::printf("keys back %.0f ms after kglobalaccel was killed\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - killed)
                    .count());
    EXPECT_TRUE(desktop->keyServiceRuns());
}

// A user's own key set while the program runs, through a clip button's menu and the capture
// dialog: the session is opened again with it, and the desktop's Activated plays that button.
// F5 alone still plays its own button. The log tells clips apart by where their bytes lie.
TEST_F(PortalKeys, OwnKeySetWhileRunningFiresThroughThePortal) {
    startProgram(false);
    const unsigned long window = x.findWindow("YY主持", 1000);
    int originX = 0, originY = 0;
    ASSERT_TRUE(x.clientOrigin(window, originX, originY));
    auto clips = [this] {
        std::ifstream log(run.path("bass.log"));
        std::vector<std::string> made;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("BASS_StreamCreateFile", 0) == 0)
                made.push_back(line.substr(0, line.rfind(' ')));
        return made;
    };
    const ui::ClipButton& row = *ui::findClipButton(13);
    ASSERT_EQ(row.page, 0);
    const int cx = originX + row.left + 36, cy = originY + 5 + row.top + 16;
    x.click(cx, cy);
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << run.stderrText();
    const std::string clip = clips().back();

    // 设置快捷键…, the menu's last entry for a button without a key.
    x.click(cx, cy, 3);
    std::this_thread::sleep_for(400ms);
    x.key("Up");
    x.key("Return");
    const unsigned long dialog = x.findWindow("设置快捷键", 3000);
    ASSERT_NE(dialog, 0u) << "no capture dialog";
    std::this_thread::sleep_for(200ms);
    for (const char* key : {"Control_L", "Shift_L", "F5"}) x.keyDown(key);
    for (const char* key : {"F5", "Shift_L", "Control_L"}) x.keyUp(key);
    ASSERT_TRUE(waitForSessions(2, 15s)) << run.stderrText() << desktop->log();
    EXPECT_NE(run.stderrText().find("the keys changed; opening the session again"),
              std::string::npos)
        << run.stderrText();
    std::this_thread::sleep_for(300ms);

    for (const char* key : {"Control_L", "Shift_L", "F5"}) x.keyDown(key);
    std::this_thread::sleep_for(30ms);
    for (const char* key : {"F5", "Shift_L", "Control_L"}) x.keyUp(key);
    ASSERT_EQ(waitForStreams(2, 2s), 2u) << run.stderrText() << desktop->log();
    EXPECT_EQ(clips().back(), clip) << "Ctrl+Shift+F5 played another clip than 按钮13";

    // As a hand would: the chord's Deactivated, which lets its modifiers up in the program's
    // snapshot, comes through the desktop's chain after its Activated; on a busy machine that
    // takes a while.
    std::this_thread::sleep_for(500ms);
    x.key("F5");
    ASSERT_EQ(waitForStreams(3, 2s), 3u) << run.stderrText() << desktop->log();
    EXPECT_NE(clips().back(), clip) << "F5 alone played 按钮13";
}

// A cleared key is given back: once the session is opened again without it, the desktop no
// longer takes it, and the focused client gets it.
TEST_F(PortalKeys, ClearedOwnKeyGoesBackToTheFocusedClient) {
    startProgram(false);
    const unsigned long window = x.findWindow("YY主持", 1000);
    int originX = 0, originY = 0;
    ASSERT_TRUE(x.clientOrigin(window, originX, originY));
    const ui::ClipButton& row = *ui::findClipButton(13);
    const int cx = originX + row.left + 36, cy = originY + 5 + row.top + 16;
    auto chord = [this] {
        for (const char* key : {"Control_L", "Alt_L", "k"}) x.keyDown(key);
        std::this_thread::sleep_for(30ms);
        for (const char* key : {"k", "Alt_L", "Control_L"}) x.keyUp(key);
    };
    x.click(cx, cy, 3);
    std::this_thread::sleep_for(400ms);
    x.key("Up");  // 设置快捷键…
    x.key("Return");
    const unsigned long dialog = x.findWindow("设置快捷键", 3000);
    ASSERT_NE(dialog, 0u) << "no capture dialog";
    std::this_thread::sleep_for(200ms);
    chord();
    ASSERT_TRUE(waitForSessions(2, 15s)) << run.stderrText() << desktop->log();
    std::this_thread::sleep_for(300ms);
    chord();
    ASSERT_EQ(waitForStreams(1, 2s), 1u) << "Ctrl+Alt+K did not play\n" << run.stderrText();

    x.click(cx, cy, 3);
    std::this_thread::sleep_for(400ms);
    x.key("Up");  // 清除快捷键
    x.key("Return");
    ASSERT_TRUE(waitForSessions(3, 15s)) << run.stderrText() << desktop->log();
    std::this_thread::sleep_for(300ms);

    // Another client with the focus, counting the K presses it gets.
    testsupport::FocusHolder other;
    ASSERT_TRUE(other.ok());
    chord();
    int presses = 0;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((presses = other.count("k").first) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(presses, 1) << "the desktop still takes Ctrl+Alt+K";
    EXPECT_EQ(waitForStreams(2, 500ms), 1u) << "the cleared key played";
}

}  // namespace
