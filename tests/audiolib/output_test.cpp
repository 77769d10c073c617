// Through the real audio server: the device list, sound on the chosen sink only, gain, stop,
// restart, rate conversion and mixing, recorded from the null sinks' monitors.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "audiolib/internal_api.h"
#include "bass.h"
#include "tests/audiolib/recording_checks.h"
#include "tests/audiolib/server_control.h"
#include "tests/audiolib/test_data.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/shell.h"
#include "tests/support/sink_recorder.h"

using audiolib_test::burstStarts;
using audiolib_test::kMs;
using audiolib_test::loadFixture;
using audiolib_test::tone;
using audiolib_test::window;
using testsupport::SinkRecorder;

namespace {

constexpr int kRate = SinkRecorder::kRate;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// "yes" or "no" for each of this library's streams on the server, as pactl reports them.
std::vector<std::string> corkedStates() { return audiolib_test::ourSinkInputFields("Corked: "); }

class BassOutput : public ::testing::Test {
  protected:
    // One recorder per sink for the whole suite: parec takes a while to start delivering.
    static void SetUpTestSuite() {
        recA_ = new SinkRecorder("test_sink_a");
        recB_ = new SinkRecorder("test_sink_b");
        recordersStarted_ = recA_->start() && recB_->start();
    }
    static void TearDownTestSuite() {
        delete recA_;
        delete recB_;
    }
    void SetUp() override { ASSERT_TRUE(recordersStarted_) << "parec did not start"; }
    void TearDown() override { BASS_Free(); }

    static int deviceNumber(const char* name) {
        BASS_DEVICEINFO info{};
        for (DWORD i = 1; i <= 128; ++i)
            if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, name) == 0) return int(i);
        return -1;
    }

    HSTREAM create(const char* fixture) {
        clips_.push_back(loadFixture(fixture));
        HSTREAM h = BASS_StreamCreateFile(1, clips_.back().data(), 0, clips_.back().size(), 0);
        EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
        return h;
    }

    // Initialises on "Test Sink B" and makes a stream of the fixture.
    HSTREAM openOnB(const char* fixture) {
        int b = deviceNumber("Test Sink B");
        EXPECT_GE(b, 2);
        EXPECT_TRUE(BASS_Init(b, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        return create(fixture);
    }

    static long now() { return long(recB_->size()); }

    static inline SinkRecorder* recA_ = nullptr;
    static inline SinkRecorder* recB_ = nullptr;
    static inline bool recordersStarted_ = false;
    std::vector<std::vector<std::uint8_t>> clips_;
};

TEST_F(BassOutput, ListsTheServersSinksByDescriptionInOneEnumeration) {
    BASS_DEVICEINFO info{};
    std::uint64_t before = audiolib_internal_enumeration_count();
    std::vector<std::string> names;
    std::vector<std::string> drivers;  // the server's names
    std::vector<DWORD> flags;
    for (DWORD i = 1; i <= 128; ++i) {
        if (!BASS_GetDeviceInfo(i, &info)) continue;
        names.push_back(info.name);
        drivers.push_back(info.driver);
        flags.push_back(info.flags);
    }
    EXPECT_EQ(audiolib_internal_enumeration_count() - before, 1u);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Default");
    auto a = std::find(names.begin(), names.end(), "Test Sink A");
    auto b = std::find(names.begin(), names.end(), "Test Sink B");
    ASSERT_NE(a, names.end());
    ASSERT_NE(b, names.end());
    EXPECT_EQ(drivers.front(), "default");
    EXPECT_EQ(drivers[size_t(a - names.begin())], "test_sink_a");
    EXPECT_EQ(drivers[size_t(b - names.begin())], "test_sink_b");
    EXPECT_EQ(names.back(), "虚拟麦克风");
    EXPECT_EQ(drivers.back(), "zorvan_virtual_mic");
    for (DWORD f : flags) EXPECT_TRUE(f & BASS_DEVICE_ENABLED);
    EXPECT_TRUE(flags[0] & BASS_DEVICE_DEFAULT);
    EXPECT_FALSE(flags[size_t(b - names.begin())] & BASS_DEVICE_DEFAULT);
    EXPECT_FALSE(BASS_GetDeviceInfo(DWORD(names.size() + 1), &info));

    DWORD numberB = DWORD(b - names.begin()) + 1;
    ASSERT_TRUE(BASS_Init(int(numberB), 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_GetDeviceInfo(numberB, &info));
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
    ASSERT_TRUE(BASS_GetDeviceInfo(DWORD(a - names.begin()) + 1, &info));
    EXPECT_FALSE(info.flags & BASS_DEVICE_INIT);
    EXPECT_FALSE(BASS_Init(int(numberB), 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
}

TEST_F(BassOutput, ToneSoundsOnTheChosenSinkWhileTheOtherStaysSilent) {
    long fromA = long(recA_->size());
    HSTREAM h = openOnB("tone_3s.mp3");
    long from = now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(800);
    long to = now();
    BASS_ChannelStop(h);
    auto a = recA_->snapshot();
    auto b = recB_->snapshot();
    long first = testsupport::firstLoudSample(window(b, from, to), 0.05);
    ASSERT_GE(first, 0) << "nothing recorded on Test Sink B";
    first += from;
    // Half-scale 1 kHz sine, and nothing at neighbouring frequencies.
    EXPECT_NEAR(tone(b, first + 100 * kMs, to), 0.5, 0.05);
    EXPECT_LT(tone(b, first + 100 * kMs, to, 900), 0.01);
    EXPECT_LT(tone(b, first + 100 * kMs, to, 1100), 0.01);
    EXPECT_LT(testsupport::rms(window(a, fromA, long(a.size()))), 0.001);
}

TEST_F(BassOutput, GainOfTwoHundredthsAgainstFullLevel) {
    HSTREAM h = openOnB("tone_3s.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(600);
    long change = now();
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.02f));
    sleepMs(600);
    long end = now();
    BASS_ChannelStop(h);
    auto pcm = recB_->snapshot();
    // Recorded samples lag what is played, so everything before `change` is at full level
    // and everything from 200 ms after it until `end` at the new one.
    double full = tone(pcm, change - 400 * kMs, change);
    double low = tone(pcm, change + 200 * kMs, end);
    ASSERT_GT(full, 0.3);
    EXPECT_NEAR(low / full, 0.02, 0.02 * 0.2) << "full " << full << " low " << low;
}

TEST_F(BassOutput, StopFallsSilentWithinFiftyMilliseconds) {
    HSTREAM h = openOnB("tone_3s.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(500);
    long stopAt = now();
    ASSERT_TRUE(BASS_ChannelStop(h));
    sleepMs(300);
    auto pcm = recB_->snapshot();
    long last =
        testsupport::lastLoudSample(window(pcm, stopAt - 200 * kMs, long(pcm.size())), 0.005);
    ASSERT_GT(last, 0);
    last += stopAt - 200 * kMs;
    EXPECT_LT(last - stopAt, 50 * kMs) << "sound went on " << (last - stopAt) / kMs << " ms";
}

TEST_F(BassOutput, PlayWithRestartStartsAPlayingStreamAgain) {
    // 200 ms beep, then 1.3 s of silence.
    HSTREAM h = openOnB("beep_then_silence.mp3");
    long from = now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(400);
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));  // already playing: goes on where it is
    sleepMs(300);
    long restartAt = now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(500);
    auto bursts = burstStarts(recB_->snapshot(), from, 0.05);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_GT(bursts[1], restartAt - 10 * kMs);
    EXPECT_LT(bursts[1], restartAt + 100 * kMs);
}

TEST_F(BassOutput, FreeStopsTheOutputAndForgetsItsStreams) {
    HSTREAM h = openOnB("tone_3s.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(400);
    long freeAt = now();
    ASSERT_TRUE(BASS_Free());
    sleepMs(300);
    auto pcm = recB_->snapshot();
    long last =
        testsupport::lastLoudSample(window(pcm, freeAt - 200 * kMs, long(pcm.size())), 0.005);
    ASSERT_GT(last, 0);
    last += freeAt - 200 * kMs;
    EXPECT_LT(last - freeAt, 50 * kMs);
    EXPECT_FALSE(BASS_ChannelPlay(h, 1));
}

TEST_F(BassOutput, ClipsOfOtherRatesAndChannelCountsPlayAtTheirPitch) {
    int b = deviceNumber("Test Sink B");
    ASSERT_TRUE(BASS_Init(b, 44100, 0, nullptr, nullptr));
    for (const char* fixture : {"m2_22k_mono_80.mp3", "m25_11k_mono_24.mp3", "m2_24k_stereo_64.mp3",
                                "m1_44k_stereo_128.mp3"}) {
        SCOPED_TRACE(fixture);
        HSTREAM h = create(fixture);
        long from = now();
        ASSERT_TRUE(BASS_ChannelPlay(h, 1));
        sleepMs(700);
        long to = now();
        BASS_ChannelStop(h);
        auto pcm = recB_->snapshot();
        long first = testsupport::firstLoudSample(window(pcm, from, to), 0.05);
        ASSERT_GE(first, 0);
        first += from;
        // Converted to the output's rate: still 1 kHz, not shifted up or down.
        EXPECT_NEAR(tone(pcm, first + 100 * kMs, to), 0.5, 0.06);
        EXPECT_LT(tone(pcm, first + 100 * kMs, to, 900), 0.02);
        EXPECT_LT(tone(pcm, first + 100 * kMs, to, 1100), 0.02);
        sleepMs(50);
    }
}

TEST_F(BassOutput, StreamsMixAndOverloadClipsInsteadOfWrapping) {
    HSTREAM low = openOnB("tone_3s.mp3");
    HSTREAM high = create("tone_1500_3s.mp3");
    HSTREAM loud1 = create("loud_tone.mp3");
    HSTREAM loud2 = create("loud_tone.mp3");
    ASSERT_TRUE(low && high && loud1 && loud2);
    BASS_ChannelSetAttribute(low, BASS_ATTRIB_VOL, 0.3f);
    BASS_ChannelSetAttribute(high, BASS_ATTRIB_VOL, 0.6f);
    BASS_ChannelPlay(low, 1);
    BASS_ChannelPlay(high, 1);
    sleepMs(500);
    long mixedUntil = now();
    BASS_ChannelStop(low);
    BASS_ChannelStop(high);
    sleepMs(100);
    long loudFrom = now();
    BASS_ChannelPlay(loud1, 1);
    BASS_ChannelPlay(loud2, 1);
    sleepMs(500);
    long loudTo = now();
    auto pcm = recB_->snapshot();
    // Both half-scale sines, each at its own volume.
    EXPECT_NEAR(tone(pcm, mixedUntil - 250 * kMs, mixedUntil), 0.15, 0.02);
    EXPECT_NEAR(tone(pcm, mixedUntil - 250 * kMs, mixedUntil, 1500), 0.30, 0.03);
    // Two 0.8 sines can add up to 1.6: the peaks are cut at full scale, never folded over
    // (folding would jump from one end of the range to the other).
    auto overload = window(pcm, loudFrom + 150 * kMs, loudTo);
    ASSERT_GT(overload.size(), size_t(200 * kMs));
    int maxStep = 0;
    for (size_t i = 1; i < overload.size(); ++i)
        maxStep = std::max(maxStep, std::abs(int(overload[i]) - int(overload[i - 1])));
    EXPECT_LT(maxStep, 40000);
    EXPECT_GT(testsupport::rms(overload), 0.1);
}

TEST_F(BassOutput, TheServerStreamIsCorkedWhileNothingPlays) {
    HSTREAM h = openOnB("beep_then_silence.mp3");
    sleepMs(200);
    // One stream on the server, paused until something plays.
    EXPECT_EQ(corkedStates(), std::vector<std::string>{"yes"});
    long from = now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(100);
    EXPECT_EQ(corkedStates(), std::vector<std::string>{"no"});
    // The 200 ms beep ends; the silence after it is still part of the clip.
    sleepMs(1000);
    EXPECT_EQ(corkedStates(), std::vector<std::string>{"no"});
    // Played to its end (1.5 s), the stream pauses again once the tail is out.
    sleepMs(800);
    EXPECT_EQ(corkedStates(), std::vector<std::string>{"yes"});
    auto bursts = burstStarts(recB_->snapshot(), from, 0.05);
    EXPECT_EQ(bursts.size(), 1u);
    // A stop pauses it just the same, and a play after that is heard again.
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(100);
    ASSERT_TRUE(BASS_ChannelStop(h));
    sleepMs(400);
    EXPECT_EQ(corkedStates(), std::vector<std::string>{"yes"});
    long again = now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(300);
    EXPECT_EQ(burstStarts(recB_->snapshot(), again, 0.05).size(), 1u);
    // Released, the stream leaves the server.
    ASSERT_TRUE(BASS_Free());
    sleepMs(200);
    EXPECT_TRUE(corkedStates().empty());
}

}  // namespace
