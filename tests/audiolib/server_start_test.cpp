// The library is initialised before any sound server runs (the program started first): it
// connects when the server appears, and a play after that is heard on the default sink.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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

class ServerStart : public ::testing::Test {
  protected:
    void TearDown() override {
        BASS_Free();
        if (!serverAnswers()) startServer();
    }
    // Outlives every stream made of it: the library is released before it goes.
    const std::vector<std::uint8_t> clip_ = loadFixture("tone_3s.mp3");
};

TEST_F(ServerStart, APlayAfterTheServerStartsIsHeard) {
    killServer();
    ASSERT_FALSE(serverAnswers());

    // The first call of this process: there is no server to ask.
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.name, "Default");
    EXPECT_FALSE(BASS_GetDeviceInfo(2, &info));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    HSTREAM h = BASS_StreamCreateFile(1, clip_.data(), 0, clip_.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelStop(h));

    ASSERT_TRUE(startServer());
    SinkRecorder recorder("test_sink_a");
    ASSERT_TRUE(recorder.start());
    long from = long(recorder.size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    BASS_ChannelStop(h);
    auto pcm = recorder.snapshot();
    long first = testsupport::firstLoudSample(window(pcm, from, from + 2000 * kMs), 0.05);
    ASSERT_GE(first, 0) << "nothing heard on the default sink within 2 s of the play";
    first += from;
    EXPECT_NEAR(tone(pcm, first + 100 * kMs, first + 600 * kMs), 0.5, 0.05);
    // The device list now holds the server's sinks.
    EXPECT_GE(deviceNumber("Test Sink A"), 2);
    EXPECT_GE(deviceNumber("Test Sink B"), 2);
}

}  // namespace
