// The real program, its own audio library and the real audio server with two null sinks: the
// output device chosen in the drop-down list 组合框1 (with mouse clicks on the dropped list)
// is where the next clip sounds, it is stored in 配置.ini, and the next start uses it again.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "tests/settings/test_files.h"
#include "tests/support/clip_checks.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/program_runner.h"
#include "tests/support/shell.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sound_server.h"
#include "tests/support/tone_player.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;
using namespace settingstest;
using testsupport::kSilence;
using testsupport::kSound;
using testsupport::recorded;
using testsupport::SinkRecorder;

namespace {

constexpr int kRate = SinkRecorder::kRate;

// 组合框1 in the window's client area, and its four items: Default, Test Sink A, Test Sink B
// and the virtual microphone.
constexpr int kComboLeft = 184, kComboTop = 354, kComboWidth = 208;
constexpr int kItems = 4;
constexpr int kItemDefault = 0, kItemSinkA = 1, kItemSinkB = 2, kItemVirtualMic = 3;

// The program's audio log, which names the device list each time it changes.
const std::map<std::string, std::string> kAudioLog = {
    {"QT_LOGGING_RULES", "soundboard.audio=true"}};

constexpr int kShortClip = 3;  // well under a second
constexpr int kLongClip = 39;  // about 20 s

std::string storedFile(const std::string& number) {
    return "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=" + number + "\r\n";
}

// What a choice stores: the number and the device's server name (通道名).
std::string chosenFile(const std::string& number, const std::string& serverName) {
    return storedFile(number) + "\xCD\xA8\xB5\xC0\xC3\xFB=" + serverName + "\r\n";
}

bool sinkBExists() {
    return testsupport::shellOutput("pactl list short sinks").find("test_sink_b") !=
           std::string::npos;
}

// The index of the module that made sink B, or "" when there is none.
std::string sinkBModule() {
    std::string modules = testsupport::shellOutput("pactl list short modules");
    size_t at = modules.find("sink_name=test_sink_b");
    if (at == std::string::npos) return "";
    size_t lineStart = modules.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    return modules.substr(lineStart, modules.find('\t', lineStart) - lineStart);
}

// The same sink B the test setup makes.
void restoreSinkB() {
    if (sinkBExists()) return;
    testsupport::shellOutput(
        "pactl load-module module-null-sink sink_name=test_sink_b rate=48000 "
        "\"sink_properties='device.description=\\\"Test Sink B\\\"'\" >/dev/null");
}

class DeviceChoiceE2E : public testing::Test {
  protected:
    void SetUp() override {
        restoreSinkB();
        ASSERT_TRUE(sinkBExists()) << "no sink B";
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(sinkA.start()) << "cannot record sink A's monitor";
        ASSERT_TRUE(sinkB.start()) << "cannot record sink B's monitor";
    }

    void TearDown() override {
        sinkA.stop();
        sinkB.stop();
        run.kill();
        if (!testsupport::serverAnswers()) testsupport::startServer();
        testsupport::unloadSink("test_sink_c");
        restoreSinkB();
    }

    // Waits until the program has said `text` on stderr (its audio log).
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = 10s) {
        for (auto end = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (run.stderrText().find(text) != std::string::npos) return true;
        return false;
    }

    void startProgram(const std::map<std::string, std::string>& env = {}) {
        ASSERT_TRUE(run.start(env));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }

    void closeProgram() {
        x.requestClose(window);
        ASSERT_EQ(run.wait(5000), 0) << run.stderrText();
        window = 0;
    }

    void clickClip(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        ASSERT_EQ(row.page, 0) << row.name;  // page 0 shows at start
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
    }

    // A choice the way a user makes it: click the combo box, then the item in the dropped
    // list.
    void chooseItem(int item, int items = kItems) {
        ASSERT_TRUE(x.chooseComboItem(originX + kComboLeft + kComboWidth / 2,
                                      originY + kComboTop + 7, originX + kComboLeft, kComboWidth,
                                      item, items))
            << "the list did not drop down, or did not take the choice";
        std::this_thread::sleep_for(200ms);
        ASSERT_FALSE(x.listDropped(originX + kComboLeft, kComboWidth, items))
            << "the list is still open";
    }

    // The pixels of the text the combo box shows (its selected item), arrow and frame left
    // out.
    std::string comboFace() {
        Display* d = x.display();
        XImage* image =
            XGetImage(d, DefaultRootWindow(d), originX + kComboLeft + 3, originY + kComboTop + 3,
                      kComboWidth - 40, 12, AllPlanes, ZPixmap);
        if (!image) return "";
        std::string pixels;
        for (int y = 0; y < image->height; ++y)
            for (int xx = 0; xx < image->width; ++xx) {
                unsigned long p = XGetPixel(image, xx, y);
                pixels.append(reinterpret_cast<const char*>(&p), 3);
            }
        XDestroyImage(image);
        return pixels;
    }

    // Waits until `sink` has been silent for a while (the clip before has ended there).
    static void waitQuiet(SinkRecorder& sink) {
        for (int i = 0; i < 30; ++i)
            if (testsupport::rms(recorded(sink, sink.size(), 100ms)) < kSilence) return;
    }

    // Clicks a short clip and tells where it was heard.
    void expectClipOn(SinkRecorder& heard, SinkRecorder& silent, const char* where) {
        testsupport::expectClipOn([&] { clickClip(kShortClip); }, heard, silent, where);
    }

    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    SinkRecorder sinkA{"test_sink_a"};
    SinkRecorder sinkB{"test_sink_b"};
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

}  // namespace

TEST_F(DeviceChoiceE2E, ChoosingSinkBMovesSoundThereAndIsKeptForTheNextStart) {
    const std::string settings = run.path("配置.ini");
    startProgram();
    expectClipOn(sinkA, sinkB, "sink A (the default, at a fresh start)");
    EXPECT_FALSE(exists(settings)) << "start-up wrote the settings file";
    const std::string defaultFace = comboFace();

    chooseItem(kItemSinkB);
    expectClipOn(sinkB, sinkA, "sink B (chosen)");
    EXPECT_EQ(readFile(settings), chosenFile("3", "test_sink_b"));
    const std::string sinkBFace = comboFace();
    EXPECT_NE(sinkBFace, defaultFace) << "the list still shows the first item";

    closeProgram();
    startProgram();
    expectClipOn(sinkB, sinkA, "sink B (after a restart)");
    EXPECT_TRUE(comboFace() == sinkBFace) << "the stored device's item is not selected";
    EXPECT_EQ(readFile(settings), chosenFile("3", "test_sink_b"));
}

TEST_F(DeviceChoiceE2E, ReChoosingTheSelectedItemStopsTheClip) {
    writeFile(run.path("配置.ini"), storedFile("3"));
    startProgram();
    clickClip(kLongClip);
    std::this_thread::sleep_for(700ms);
    const size_t playing = sinkB.size();
    ASSERT_GT(testsupport::rms(recorded(sinkB, playing, 300ms)), kSound) << "the clip is silent";

    chooseItem(kItemSinkB);  // the item already selected
    const size_t mark = sinkB.size();
    const auto after = recorded(sinkB, mark, 1000ms);
    ASSERT_FALSE(after.empty());
    // The long clip would still sound throughout had the choice not stopped it.
    EXPECT_LT(testsupport::rms({after.data() + kRate / 2, size_t(kRate / 2)}), kSilence);
    EXPECT_EQ(readFile(run.path("配置.ini")), chosenFile("3", "test_sink_b"));
}

TEST_F(DeviceChoiceE2E, LosingTheSinkWhilePlayingCrashesNothing) {
    writeFile(run.path("配置.ini"), storedFile("3"));
    startProgram();
    clickClip(kLongClip);
    std::this_thread::sleep_for(700ms);
    ASSERT_GT(testsupport::rms(recorded(sinkB, sinkB.size(), 300ms)), kSound)
        << "the clip is not playing on sink B";

    const std::string module = sinkBModule();
    ASSERT_FALSE(module.empty());
    testsupport::shellOutput("pactl unload-module " + module);
    ASSERT_FALSE(sinkBExists());
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(run.running()) << "the program ended: " << run.stderrText();

    clickClip(kShortClip);  // plays into the lost device: still nothing may break
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(run.running()) << "the program ended: " << run.stderrText();

    // The list follows the server: Default, sink A and the virtual microphone.
    chooseItem(kItemSinkA, kItems - 1);
    EXPECT_EQ(readFile(run.path("配置.ini")), chosenFile("2", "test_sink_a"));
    const size_t mark = sinkA.size();
    clickClip(kShortClip);
    EXPECT_GT(testsupport::rms(recorded(sinkA, mark, 700ms)), kSound) << "no sound on sink A";
    EXPECT_TRUE(run.running()) << run.stderrText();
}

// The virtual microphone: "Test Sink A" is the speakers, a 440 Hz tone in "Test Sink B" is the
// host's voice (its monitor is the default source). The call hears the clip and the voice; the
// host hears the clip only; the modules live exactly as long as the choice.
TEST_F(DeviceChoiceE2E, VirtualMicrophoneCarriesClipAndVoiceAndCleansUp) {
    constexpr double kVoiceHz = 440;
    testsupport::shellOutput("pactl set-default-source test_sink_b.monitor");
    auto voice = std::make_unique<testsupport::TonePlayer>("test_sink_b", kVoiceHz);
    ASSERT_TRUE(voice->running());
    const auto modules = [] {
        return testsupport::shellOutput("pactl list short modules | cut -f2,3");
    };
    const auto micSets = [] {
        const std::string all = testsupport::shellOutput("pactl list short modules");
        size_t count = 0;
        for (size_t at = 0;
             (at = all.find("sink_name=zorvan_virtual_mic_mix ", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    const std::string before = modules();
    const std::string settings = run.path("配置.ini");

    startProgram();
    chooseItem(kItemVirtualMic);
    EXPECT_EQ(readFile(settings), chosenFile("4", "zorvan_virtual_mic"));
    EXPECT_EQ(micSets(), 1u);
    SinkRecorder call(SinkRecorder::Source{"zorvan_virtual_mic"});
    ASSERT_TRUE(call.start()) << "no source Zorvan虚拟麦克风 to record";
    std::this_thread::sleep_for(400ms);

    const size_t callMark = call.size(), speakerMark = sinkA.size();
    clickClip(kLongClip);
    std::this_thread::sleep_for(600ms);
    const auto inCall = recorded(call, callMark + kRate / 4, 500ms);
    const auto onSpeakers = recorded(sinkA, speakerMark + kRate / 4, 500ms);
    ASSERT_GT(callMark, size_t(kRate / 5));
    const auto voiceOnly = recorded(call, callMark - kRate / 5, 150ms);
    ASSERT_FALSE(inCall.empty());
    ASSERT_FALSE(onSpeakers.empty());
    EXPECT_GT(testsupport::toneAmplitude(inCall, kVoiceHz, kRate), 0.05) << "no voice in the call";
    EXPECT_GT(testsupport::rms(inCall), testsupport::rms(voiceOnly) + kSound)
        << "no clip in the call";
    EXPECT_GT(testsupport::rms(onSpeakers), kSound) << "no clip on the speakers";
    // Before the clip the voice was already in the call.
    EXPECT_GT(testsupport::toneAmplitude(voiceOnly, kVoiceHz, kRate), 0.05);

    // The stop button (超级按钮1, on the window itself) silences both paths; the voice goes on
    // in the call.
    x.click(originX + 317 + 36, originY + 237 + 14);
    std::this_thread::sleep_for(300ms);
    const auto callAfterStop = recorded(call, call.size(), 300ms);
    EXPECT_NEAR(testsupport::rms(callAfterStop), testsupport::rms(voiceOnly), kSound)
        << "the stop left the call";
    call.stop();
    voice.reset();  // sink B falls silent again for the checks below

    // Another device: every module made for the microphone is gone.
    chooseItem(kItemDefault);
    EXPECT_EQ(modules(), before) << "choosing Default left modules behind";

    // Stored and used again at the next start; a crash leaves one set, not two.
    chooseItem(kItemVirtualMic);
    closeProgram();
    EXPECT_EQ(modules(), before) << "the modules outlived the program";
    EXPECT_EQ(readFile(settings), chosenFile("4", "zorvan_virtual_mic"));
    startProgram();
    EXPECT_EQ(micSets(), 1u) << "not made again at start";
    clickClip(kLongClip);
    std::this_thread::sleep_for(300ms);
    run.kill();
    EXPECT_EQ(micSets(), 1u) << "a crash takes nothing with it";
    startProgram();
    EXPECT_EQ(micSets(), 1u) << "one set after the crash";
    closeProgram();
    EXPECT_EQ(modules(), before);
}

// A sink plugged in while the program runs joins the list and can be chosen; unplugged, the
// default device plays; plugged in again, the output goes back to it by itself. The program's
// own mixing sink never joins the list.
TEST_F(DeviceChoiceE2E, TheListFollowsSinksPluggedInAndOut) {
    const std::string settings = run.path("配置.ini");
    startProgram(kAudioLog);
    testsupport::loadSink("test_sink_c", "Test Sink C");
    ASSERT_TRUE(waitForLog("Test Sink C (test_sink_c)")) << run.stderrText();
    {
        SinkRecorder sinkC{"test_sink_c"};
        ASSERT_TRUE(sinkC.start());
        chooseItem(3, kItems + 1);  // Default, A, B, C, the virtual microphone
        expectClipOn(sinkC, sinkA, "sink C (plugged in while the program ran)");
        EXPECT_EQ(readFile(settings), chosenFile("4", "test_sink_c"));
    }

    testsupport::unloadSink("test_sink_c");
    ASSERT_TRUE(waitForLog("device test_sink_c is gone")) << run.stderrText();
    expectClipOn(sinkA, sinkB, "sink A (the default, while sink C is gone)");

    testsupport::loadSink("test_sink_c", "Test Sink C");
    SinkRecorder sinkC{"test_sink_c"};
    ASSERT_TRUE(sinkC.start());
    ASSERT_TRUE(waitForLog("output back on test_sink_c")) << run.stderrText();
    waitQuiet(sinkA);
    expectClipOn(sinkC, sinkA, "sink C (plugged in again)");
    EXPECT_EQ(readFile(settings), chosenFile("4", "test_sink_c")) << "the file was rewritten";

    // The virtual microphone's modules come and go; its mixing sink is not a device.
    chooseItem(4, kItems + 1);
    std::this_thread::sleep_for(2500ms);  // two rounds of the list following the server
    EXPECT_TRUE(testsupport::sinkExists("zorvan_virtual_mic_mix"));
    EXPECT_EQ(run.stderrText().find("(zorvan_virtual_mic_mix)"), std::string::npos)
        << run.stderrText();
}

// Started before the sound server with a device stored: once the server comes, the list is
// filled and the stored device plays, with no one touching the program.
TEST_F(DeviceChoiceE2E, StartedBeforeTheServerItOpensTheStoredDeviceWhenTheServerComes) {
    const std::string settings = run.path("配置.ini");
    writeFile(settings, storedFile("3"));  // sink B, as an earlier run stored it
    sinkA.stop();
    sinkB.stop();
    testsupport::killServer();
    ASSERT_FALSE(testsupport::serverAnswers());
    startProgram(kAudioLog);
    ASSERT_TRUE(waitForLog("device list: Default (default)\n")) << run.stderrText();

    ASSERT_TRUE(testsupport::startServer());
    SinkRecorder a{"test_sink_a"}, b{"test_sink_b"};
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(waitForLog("stored device 3 is there now")) << run.stderrText();
    expectClipOn(b, a, "sink B (stored; the server came after the program)");
    EXPECT_EQ(readFile(settings), storedFile("3"));
}

TEST_F(DeviceChoiceE2E, OversizedSettingsFileIsNeitherReadNorReplaced) {
    const std::string settings = run.path("配置.ini");
    // The stored number 3 (sink B), then comment lines past 1 MiB: no settings file.
    std::string text = storedFile("3");
    while (text.size() <= (1u << 20)) text += ";" + std::string(78, '-') + "\r\n";
    writeFile(settings, text);
    startProgram();
    expectClipOn(sinkA, sinkB, "sink A (the default: the file is not read)");

    chooseItem(kItemSinkB);
    expectClipOn(sinkB, sinkA, "sink B (chosen, though it cannot be stored)");
    EXPECT_TRUE(readFile(settings) == text) << "the oversized file was changed";
    const std::string err = run.stderrText();
    size_t lines = 0;
    for (size_t at = err.find("settings not saved"); at != std::string::npos;
         at = err.find("settings not saved", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find(settings), std::string::npos) << err;
}
