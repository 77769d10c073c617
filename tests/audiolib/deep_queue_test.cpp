// The output keeps far more sound queued on the server than its latency, so that a late
// wake-up of the library's server thread never empties it; plays, stops and volume changes
// are written over that queue and are heard at once all the same. Recorded from the null
// sinks' monitors.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

using audiolib_test::deviceNumber;
using audiolib_test::hasDropout;
using audiolib_test::kMs;
using audiolib_test::loadFixture;
using audiolib_test::tone;
using audiolib_test::window;
using testsupport::SinkRecorder;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What the server says is queued for this library's stream, in milliseconds (-1: no stream).
// PipeWire's pulse server does not tell (it says 0).
double queuedOnServerMs() {
    const auto values = audiolib_test::ourSinkInputFields("Buffer Latency: ");
    return values.empty() ? -1 : std::atof(values.front().c_str()) / 1000.0;
}

class DeepQueue : public ::testing::Test {
  protected:
    // The queue holds its 400 ms (less what was read since the last top-up), never far more.
    static void expectFullQueue() {
        const double ms = queuedOnServerMs();
        if (testsupport::shellOutput("LC_ALL=C pactl info").find("on PipeWire") !=
            std::string::npos)
            return;
        EXPECT_GT(ms, 300);
        EXPECT_LT(ms, 450);
    }
    static void SetUpTestSuite() {
        rec_ = new SinkRecorder("test_sink_b");
        started_ = rec_->start();
    }
    static void TearDownTestSuite() { delete rec_; }
    void SetUp() override {
        ASSERT_TRUE(started_) << "parec did not start";
        int b = deviceNumber("Test Sink B");
        ASSERT_GE(b, 2);
        ASSERT_TRUE(BASS_Init(b, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    }
    void TearDown() override { BASS_Free(); }

    HSTREAM create(const char* fixture) {
        clips_.push_back(loadFixture(fixture));
        HSTREAM h = BASS_StreamCreateFile(1, clips_.back().data(), 0, clips_.back().size(), 0);
        EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
        return h;
    }
    static long now() { return long(rec_->size()); }

    static inline SinkRecorder* rec_ = nullptr;
    static inline bool started_ = false;
    std::vector<std::vector<std::uint8_t>> clips_;
};

TEST_F(DeepQueue, TheClipPlaysOnWithoutAGapWhileTheServerThreadIsHeld) {
    HSTREAM h = create("tone_3s.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(700);
    expectFullQueue();
    const long heldAt = now();
    // Longer than any wait seen on a machine whose cores an encoder keeps busy.
    audiolib_internal_hold_server_thread(150);
    sleepMs(900);
    const long after = now();
    BASS_ChannelStop(h);
    auto pcm = rec_->snapshot();
    ASSERT_GT(tone(pcm, heldAt - 400 * kMs, heldAt), 0.4) << "the tone was not playing";
    // Not one run of zeros from before the hold until well after it: the queue carried it.
    EXPECT_FALSE(hasDropout(window(pcm, heldAt - 200 * kMs, after)));
    EXPECT_NEAR(tone(pcm, heldAt + 300 * kMs, after), 0.5, 0.05);
}

// Each change is made while a clip has played long enough for the whole queue to be filled.
TEST_F(DeepQueue, PlayStopAndVolumeCutOverAtOnceWhileTheQueueIsFull) {
    HSTREAM low = create("tone_3s.mp3");
    HSTREAM high = create("tone_1500_3s.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(low, 1));
    sleepMs(700);

    // A new clip cuts off the one before, as the program's play sequence does it.
    const long cut = now();
    BASS_ChannelStop(low);
    ASSERT_TRUE(BASS_ChannelPlay(high, 1));
    sleepMs(500);
    expectFullQueue();
    // The volume of the playing clip.
    const long quieter = now();
    ASSERT_TRUE(BASS_ChannelSetAttribute(high, BASS_ATTRIB_VOL, 0.2f));
    sleepMs(500);
    // A second clip joining the first, both heard.
    const long joined = now();
    ASSERT_TRUE(BASS_ChannelPlay(low, 1));
    sleepMs(500);
    const long stopAt = now();
    BASS_ChannelStop(low);
    BASS_ChannelStop(high);
    sleepMs(400);
    auto pcm = rec_->snapshot();

    constexpr long kLimit = 50 * kMs;
    EXPECT_LT(tone(pcm, cut + kLimit, quieter, 1000), 0.01);
    EXPECT_NEAR(tone(pcm, cut + kLimit, quieter, 1500), 0.5, 0.05);
    EXPECT_NEAR(tone(pcm, quieter + kLimit, joined, 1500), 0.1, 0.015);
    EXPECT_NEAR(tone(pcm, joined + kLimit, stopAt, 1000), 0.5, 0.05);
    EXPECT_NEAR(tone(pcm, joined + kLimit, stopAt, 1500), 0.1, 0.015);
    long last =
        testsupport::lastLoudSample(window(pcm, stopAt - 200 * kMs, long(pcm.size())), 0.005);
    ASSERT_GT(last, 0);
    last += stopAt - 200 * kMs;
    EXPECT_LT(last - stopAt, kLimit) << "sound went on " << (last - stopAt) / kMs << " ms";
}

// Scheduling policy of each of this process's threads with the given name.
std::vector<int> policiesOf(const std::string& name) {
    std::vector<int> policies;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string thread;
        std::getline(comm, thread);
        if (thread == name) policies.push_back(sched_getscheduler(std::atoi(e->d_name)));
    }
    if (dir) closedir(dir);
    return policies;
}

TEST_F(DeepQueue, OnlyTheServerThreadAsksForRealTimeScheduling) {
    rlimit rtprio{};
    ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &rtprio), 0);
    // This process may set it itself (the test runs as root, or with a real-time limit).
    ASSERT_TRUE(geteuid() == 0 || rtprio.rlim_cur >= 5) << "cannot grant real-time here";
    HSTREAM h = create("beep_then_silence.mp3");
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    sleepMs(100);
    // The reset-on-fork flag aside, which keeps it from children.
    auto policies = policiesOf("audio-server");
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0] & ~SCHED_RESET_ON_FORK, SCHED_RR);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "the caller's thread stays as it was";
    // The kernel stops a runaway real-time thread rather than let it take a core.
    rlimit rttime{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &rttime), 0);
    EXPECT_LE(rttime.rlim_cur, 200000u);
}

}  // namespace
