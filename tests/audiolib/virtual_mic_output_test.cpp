// The virtual microphone through the library's own calls on a real server: "Test Sink A" is
// the host's speakers, "Test Sink B" carries a steady 440 Hz tone and its monitor is the
// host's microphone (the default source). A clip (1000 Hz) played on the virtual microphone
// device must reach the call (source "Zorvan虚拟麦克风") together with the voice, and the
// speakers without the voice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bass.h"
#include "tests/audiolib/recording_checks.h"
#include "tests/audiolib/server_control.h"
#include "tests/audiolib/test_data.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/shell.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tone_player.h"

using audiolib_test::kMs;
using audiolib_test::loadFixture;
using audiolib_test::tone;
using testsupport::SinkRecorder;

namespace {

constexpr double kClipHz = 1000;
constexpr double kVoiceHz = 440;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string moduleNames() {
    return testsupport::shellOutput("pactl list short modules | cut -f2,3");
}

// The server's modules made for the virtual microphone, one line each.
std::vector<std::string> microphoneModules() {
    std::vector<std::string> lines;
    const std::string list = testsupport::shellOutput("pactl list short modules");
    for (std::size_t at = 0, end; at < list.size(); at = end + 1) {
        end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        const std::string line = list.substr(at, end - at);
        if (line.find("zorvan.soundboard.role") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

bool holds(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class VirtualMicOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::shellOutput("pactl set-default-source test_sink_b.monitor");
        ASSERT_TRUE(voice_.running());
        ASSERT_TRUE(speakers_.start()) << "parec did not start on the speakers";
    }
    void TearDown() override {
        BASS_Free();
        // Whatever happened, the next test finds the server as the fixture made it.
        if (!audiolib_test::serverAnswers()) audiolib_test::startServer();
    }

    // The virtual microphone's number: the last device of the list.
    static int lastDevice(std::string& name) {
        BASS_DEVICEINFO info{};
        int last = -1;
        for (DWORD i = 1; i <= 128; ++i)
            if (BASS_GetDeviceInfo(i, &info)) {
                last = int(i);
                name = info.name;
            }
        return last;
    }

    HSTREAM create(const char* fixture) {
        clip_ = loadFixture(fixture);
        HSTREAM h = BASS_StreamCreateFile(1, clip_.data(), 0, clip_.size(), 0);
        EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
        return h;
    }

    testsupport::TonePlayer voice_{"test_sink_b", kVoiceHz};
    SinkRecorder speakers_{"test_sink_a"};
    std::vector<std::uint8_t> clip_;
};

TEST_F(VirtualMicOutput, CallHearsClipAndVoiceHostHearsClipOnly) {
    const std::string before = moduleNames();
    std::string name;
    const int number = lastDevice(name);
    ASSERT_EQ(name, "虚拟麦克风");
    ASSERT_TRUE(BASS_Init(number, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(DWORD(number), &info));
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
    // Its own mixing sink is no device of the list: the list is as long as before.
    std::string after;
    EXPECT_EQ(lastDevice(after), number);

    SinkRecorder call(SinkRecorder::Source{"zorvan_virtual_mic"});
    ASSERT_TRUE(call.start()) << "the virtual microphone cannot be recorded";
    sleepMs(300);
    const long callStart = long(call.size());
    const long speakersStart = long(speakers_.size());
    HSTREAM h = create("loud_tone.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(1200);
    const std::vector<int16_t> callPcm = call.snapshot();
    const std::vector<int16_t> speakerPcm = speakers_.snapshot();
    const long callNow = long(callPcm.size());
    const long speakersNow = long(speakerPcm.size());
    EXPECT_GT(tone(callPcm, callStart + 300 * kMs, callNow, kClipHz), 0.2) << "clip in the call";
    EXPECT_GT(tone(callPcm, callStart + 300 * kMs, callNow, kVoiceHz), 0.05) << "voice in the call";
    EXPECT_GT(tone(speakerPcm, speakersStart + 300 * kMs, speakersNow, kClipHz), 0.2)
        << "clip on the speakers";
    EXPECT_LT(tone(speakerPcm, speakersStart + 300 * kMs, speakersNow, kVoiceHz), 0.01)
        << "no voice on the speakers";

    // Volume and stop act on both paths.
    const double fullCall = tone(callPcm, callNow - 500 * kMs, callNow, kClipHz);
    const double fullSpeakers = tone(speakerPcm, speakersNow - 500 * kMs, speakersNow, kClipHz);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.25f));
    sleepMs(400);
    {
        const auto c = call.snapshot();
        const auto s = speakers_.snapshot();
        EXPECT_NEAR(tone(c, long(c.size()) - 250 * kMs, long(c.size()), kClipHz) / fullCall, 0.25,
                    0.08);
        EXPECT_NEAR(tone(s, long(s.size()) - 250 * kMs, long(s.size()), kClipHz) / fullSpeakers,
                    0.25, 0.08);
    }
    ASSERT_TRUE(BASS_ChannelStop(h));
    // Measured over 400 ms: on a loaded machine the 20 ms voice loopback may underrun for a
    // moment, and windows with a gap in them are left out of the measurement.
    sleepMs(600);
    {
        const auto c = call.snapshot();
        const auto s = speakers_.snapshot();
        EXPECT_LT(tone(c, long(c.size()) - 400 * kMs, long(c.size()), kClipHz), 0.01);
        // The speakers fall silent (no voice there): nothing but zeros is left to measure.
        EXPECT_LT(
            testsupport::rms(audiolib_test::window(s, long(s.size()) - 400 * kMs, long(s.size()))),
            0.01);
        EXPECT_GT(tone(c, long(c.size()) - 400 * kMs, long(c.size()), kVoiceHz), 0.05)
            << "the voice goes on after the clip stops";
    }
    call.stop();

    ASSERT_TRUE(BASS_Free());
    EXPECT_EQ(moduleNames(), before) << "everything made for the microphone is gone";
}

TEST_F(VirtualMicOutput, ChoosingAnotherDeviceRemovesTheModules) {
    const std::string before = moduleNames();
    std::string name;
    const int number = lastDevice(name);
    ASSERT_TRUE(BASS_Init(number, 44100, 0, nullptr, nullptr));
    EXPECT_NE(moduleNames(), before);
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(moduleNames(), before);
    // Chosen again: made again, one set.
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(number, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(number, 44100, 0, nullptr, nullptr));
    const std::string modules = testsupport::shellOutput("pactl list short modules");
    std::size_t sinks = 0;
    for (std::size_t at = 0;
         (at = modules.find("zorvan_virtual_mic_mix rate", at)) != std::string::npos; ++at)
        ++sinks;
    EXPECT_EQ(sinks, 1u);
}

TEST_F(VirtualMicOutput, ComesBackByItselfAfterTheServerRestarts) {
    std::string name;
    const int number = lastDevice(name);
    ASSERT_EQ(name, "虚拟麦克风");
    ASSERT_TRUE(BASS_Init(number, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    HSTREAM h = create("loud_tone.mp3");
    ASSERT_EQ(microphoneModules().size(), 3u);

    // A crash of the whole sound stack while the virtual microphone is chosen; the server
    // comes back on the same socket, fresh: no module of ours, the default source its own.
    audiolib_test::killServer();
    ASSERT_FALSE(audiolib_test::serverAnswers());
    ASSERT_TRUE(audiolib_test::startServer());

    // Made again without any call: the sink, the source and the loopback of the microphone
    // that was looped in before, which the fresh server does not have as its default.
    std::vector<std::string> modules;
    for (int i = 0; i < 100; ++i) {
        modules = microphoneModules();
        if (modules.size() >= 3) break;
        sleepMs(100);
    }
    ASSERT_EQ(modules.size(), 3u) << "one set of modules after the restart";
    EXPECT_TRUE(holds(modules, "module-null-sink"));
    EXPECT_TRUE(holds(modules, "module-remap-source"));
    EXPECT_TRUE(holds(modules, "source=test_sink_b.monitor"));
    sleepMs(500);
    EXPECT_EQ(microphoneModules().size(), 3u) << "still one set";

    testsupport::TonePlayer voice("test_sink_b", kVoiceHz);
    ASSERT_TRUE(voice.running());
    SinkRecorder speakers("test_sink_a");
    ASSERT_TRUE(speakers.start());
    SinkRecorder call(SinkRecorder::Source{"zorvan_virtual_mic"});
    ASSERT_TRUE(call.start()) << "the virtual microphone cannot be recorded after the restart";
    sleepMs(300);
    const long callStart = long(call.size());
    const long speakersStart = long(speakers.size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(1200);
    const std::vector<int16_t> callPcm = call.snapshot();
    const std::vector<int16_t> speakerPcm = speakers.snapshot();
    EXPECT_GT(tone(callPcm, callStart + 300 * kMs, long(callPcm.size()), kClipHz), 0.2)
        << "clip in the call";
    EXPECT_GT(tone(callPcm, callStart + 300 * kMs, long(callPcm.size()), kVoiceHz), 0.05)
        << "voice in the call";
    EXPECT_GT(tone(speakerPcm, speakersStart + 300 * kMs, long(speakerPcm.size()), kClipHz), 0.2)
        << "clip on the speakers";
    EXPECT_LT(tone(speakerPcm, speakersStart + 300 * kMs, long(speakerPcm.size()), kVoiceHz), 0.01)
        << "no voice on the speakers";
    call.stop();
    speakers.stop();

    ASSERT_TRUE(BASS_Free());
    EXPECT_TRUE(microphoneModules().empty()) << "BASS_Free leaves nothing behind";
    EXPECT_EQ(testsupport::shellOutput("pactl list short sources").find("zorvan_virtual_mic"),
              std::string::npos);
}

}  // namespace
