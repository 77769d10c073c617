// An output device that goes away: listed but gone by the time it is chosen, removed while a
// stream plays on it, and removed and loaded again while chosen. Unloads and restores "Test
// Sink B" on the test audio server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bass.h"
#include "tests/audiolib/recording_checks.h"
#include "tests/audiolib/server_control.h"
#include "tests/audiolib/test_data.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/sink_recorder.h"

using namespace audiolib_test;
using testsupport::SinkRecorder;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void restoreSinkB() { loadSink("test_sink_b", "Test Sink B"); }

// Level of the 1 kHz test tone in a recording from a sample index to its end, once 250 ms of it
// are there (waited for up to 5 s: on a busy machine the recording arrives late).
double toneSince(const SinkRecorder& recorder, long from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (long(recorder.size()) < from + 250 * kMs && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto pcm = recorder.snapshot();
    return tone(pcm, from, long(pcm.size()));
}

class DeviceLoss : public ::testing::Test {
  protected:
    void SetUp() override {
        restoreSinkB();
        ASSERT_TRUE(sinkExists("test_sink_b"));
    }
    void TearDown() override {
        BASS_Free();
        restoreSinkB();
    }
    // Outlives every stream made of it: the library is released before it goes.
    const std::vector<std::uint8_t> tone_ = loadFixture("tone_3s.mp3");
};

TEST_F(DeviceLoss, ADeviceGoneSinceTheListingCannotBeInitialised) {
    int b = deviceNumber("Test Sink B");
    ASSERT_GE(b, 2);
    unloadSink("test_sink_b");
    ASSERT_FALSE(sinkExists("test_sink_b"));
    EXPECT_FALSE(BASS_Init(b, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    // Nothing was initialised: streams are refused, and another device still opens.
    auto clip = loadFixture("tone_3s.mp3");
    EXPECT_EQ(BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0), 0u);
    EXPECT_TRUE(BASS_Init(deviceNumber("Test Sink A"), 44100, 0, nullptr, nullptr));
}

TEST_F(DeviceLoss, RemovingTheDeviceWhileAStreamPlaysBreaksNothing) {
    ASSERT_TRUE(BASS_Init(deviceNumber("Test Sink B"), 44100, 0, nullptr, nullptr));
    auto clip = loadFixture("tone_3s.mp3");
    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(200);
    unloadSink("test_sink_b");
    ASSERT_FALSE(sinkExists("test_sink_b"));
    sleepMs(300);
    // The handle stays valid until freed; the output can be released and opened elsewhere.
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_Init(deviceNumber("Test Sink A"), 44100, 0, nullptr, nullptr));
}

TEST_F(DeviceLoss, AChosenSinkThatGoesAndReturnsGetsTheSoundBack) {
    SinkRecorder recA("test_sink_a");
    ASSERT_TRUE(recA.start());
    auto recB = std::make_unique<SinkRecorder>("test_sink_b");
    ASSERT_TRUE(recB->start());
    const int b = deviceNumber("Test Sink B");
    ASSERT_GE(b, 2);
    ASSERT_TRUE(BASS_Init(b, 44100, 0, nullptr, nullptr));
    HSTREAM h = BASS_StreamCreateFile(1, tone_.data(), 0, tone_.size(), 0);
    ASSERT_NE(h, 0u);

    long fromB = long(recB->size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(400);
    EXPECT_NEAR(toneSince(*recB, fromB + 150 * kMs), 0.5, 0.05);

    // Gone: the server moves the stream to its default sink, where the clip goes on.
    unloadSink("test_sink_b");
    ASSERT_FALSE(sinkExists("test_sink_b"));
    long goneA = long(recA.size());
    sleepMs(500);
    EXPECT_NEAR(toneSince(recA, goneA + 150 * kMs), 0.5, 0.05);
    // The list the next loop sees no longer holds it.
    EXPECT_EQ(deviceNumber("Test Sink B"), -1);
    BASS_ChannelStop(h);

    // Back: the next clip sounds on the chosen sink again, and only there.
    restoreSinkB();
    ASSERT_TRUE(sinkExists("test_sink_b"));
    recB = std::make_unique<SinkRecorder>("test_sink_b");
    ASSERT_TRUE(recB->start());
    EXPECT_EQ(deviceNumber("Test Sink B"), b);
    sleepMs(200);
    long backA = long(recA.size()), backB = long(recB->size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(500);
    EXPECT_NEAR(toneSince(*recB, backB + 150 * kMs), 0.5, 0.05);
    auto a = recA.snapshot();
    EXPECT_LT(testsupport::rms(window(a, backA, long(a.size()))), 0.001);
}

}  // namespace
