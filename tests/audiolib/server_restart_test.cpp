// The sound server goes away (SIGKILL, as in a crash) while a clip plays and comes back on the
// same socket: the library finds it again by itself, with no new initialisation, and the
// chosen sink sounds again. While the server is away, calls fail quietly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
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

// The recording once it reaches `ms` past sample `from` (waited for up to 5 s more: on a busy
// machine the recording arrives late, while the times it holds stay those of the sink).
std::vector<int16_t> recordedUntil(const SinkRecorder& recorder, long from, int ms) {
    sleepMs(ms);
    for (int i = 0; i < 500 && long(recorder.size()) < from + ms * kMs; ++i) sleepMs(10);
    return recorder.snapshot();
}

class ServerRestart : public ::testing::Test {
  protected:
    void TearDown() override {
        BASS_Free();
        // Whatever happened, the next test finds the server as the fixture made it.
        if (!serverAnswers()) startServer();
    }
    // Outlives every stream made of it: the library is released before it goes.
    const std::vector<std::uint8_t> clip_ = loadFixture("tone_3s.mp3");
};

TEST_F(ServerRestart, TheNextPlayAfterTheServerIsBackIsHeardWithoutANewInit) {
    auto recorder = std::make_unique<SinkRecorder>("test_sink_b");
    ASSERT_TRUE(recorder->start());
    const int b = deviceNumber("Test Sink B");
    ASSERT_GE(b, 2);
    ASSERT_TRUE(BASS_Init(b, 44100, 0, nullptr, nullptr));
    HSTREAM h = BASS_StreamCreateFile(1, clip_.data(), 0, clip_.size(), 0);
    ASSERT_NE(h, 0u);
    long from = long(recorder->size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    {
        auto pcm = recordedUntil(*recorder, from, 400);
        ASSERT_GE(testsupport::firstLoudSample(window(pcm, from, long(pcm.size())), 0.05), 0)
            << "the clip was not heard before the server went away";
    }

    killServer();
    ASSERT_FALSE(serverAnswers());
    recorder.reset();
    // No server: every call still answers as before, quietly, and the list holds no sinks.
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f));
    EXPECT_TRUE(BASS_ChannelStop(h));
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.name, "Default");
    EXPECT_FALSE(BASS_GetDeviceInfo(2, &info));
    HSTREAM during = BASS_StreamCreateFile(1, clip_.data(), 0, clip_.size(), 0);
    EXPECT_NE(during, 0u);

    ASSERT_TRUE(startServer());
    recorder = std::make_unique<SinkRecorder>("test_sink_b");
    ASSERT_TRUE(recorder->start());
    // Heard within two seconds of the play.
    from = long(recorder->size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    auto pcm = recordedUntil(*recorder, from, 2000);
    BASS_ChannelStop(h);
    long first = testsupport::firstLoudSample(window(pcm, from, from + 2000 * kMs), 0.05);
    ASSERT_GE(first, 0) << "nothing heard on Test Sink B within 2 s of the play";
    first += from;
    EXPECT_NEAR(tone(pcm, first + 100 * kMs, first + 600 * kMs), 0.5, 0.05);
    // The stream made while the server was away plays too.
    long later = long(recorder->size());
    ASSERT_TRUE(BASS_ChannelPlay(during, 1));
    pcm = recordedUntil(*recorder, later, 500);
    EXPECT_GE(testsupport::firstLoudSample(window(pcm, later, long(pcm.size())), 0.05), 0);
}

}  // namespace
