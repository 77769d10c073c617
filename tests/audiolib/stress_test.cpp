// Every function from many threads at once while another thread keeps freeing and
// re-initialising the output, and (second test) while the sound server is killed and started
// again. Run in the ASan and TSan builds too: the point is no data race, no use after free and
// no deadlock, plus handles that stay unique and stale ones refused, and sound afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bass.h"
#include "tests/audiolib/server_control.h"
#include "tests/audiolib/test_data.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/sink_recorder.h"

using audiolib_test::deviceNumber;
using audiolib_test::loadFixture;

namespace {

constexpr int kWorkers = 8;
constexpr int kOpsPerWorker = 2500;
constexpr int kSlots = 16;
// Workers go on until the output has been cycled this often and this many plays went through
// (a loaded machine gets fewer between two cycles), or until the deadline.
constexpr long kMinCycles = 25;
constexpr long kMinPlays = 100;
constexpr auto kDeadline = std::chrono::seconds(60);

TEST(BassStress, RandomCallsFromEightThreadsWhileTheOutputIsCycled) {
    const std::vector<std::vector<std::uint8_t>> clips = {
        loadFixture("beep_then_silence.mp3"), loadFixture("m2_22k_mono_80.mp3"),
        loadFixture("m25_11k_vbr_xing.mp3"), loadFixture("truncated_m1.mp3"),
        std::vector<std::uint8_t>(2000, 0)};
    // Someone listening on both sinks keeps them running at a device's pace; an idle null sink
    // takes a second or more to let a closing stream go, which would only slow the test.
    testsupport::SinkRecorder listenA("test_sink_a"), listenB("test_sink_b");
    ASSERT_TRUE(listenA.start());
    ASSERT_TRUE(listenB.start());
    const int sinkB = deviceNumber("Test Sink B");
    ASSERT_GE(sinkB, 2);
    ASSERT_TRUE(BASS_Init(sinkB, 44100, 0, nullptr, nullptr));

    std::atomic<HSTREAM> slots[kSlots] = {};
    std::mutex madeMutex;
    std::vector<HSTREAM> made;
    std::atomic<int> workersLeft{kWorkers};
    std::atomic<long> created{0}, played{0};

    std::atomic<long> cycles{0};
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<HSTREAM> mine;
        BASS_DEVICEINFO info{};
        for (int i = 0;
             i < kOpsPerWorker || ((cycles.load() < kMinCycles || played.load() <= kMinPlays) &&
                                   std::chrono::steady_clock::now() < deadline);
             ++i) {
            std::atomic<HSTREAM>& slot = slots[rng() % kSlots];
            switch (rng() % 8) {
                case 0:
                case 1: {
                    const auto& clip = clips[rng() % clips.size()];
                    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
                    if (h == 0) break;
                    ++created;
                    mine.push_back(h);
                    // Keep the number of live streams bounded.
                    if (HSTREAM old = slot.exchange(h)) BASS_StreamFree(old);
                    break;
                }
                case 2:
                    if (BASS_ChannelPlay(slot.load(), BOOL(rng() % 2))) ++played;
                    break;
                case 3:
                    BASS_ChannelSetAttribute(slot.load(), BASS_ATTRIB_VOL,
                                             float(rng() % 101) / 100.0f);
                    break;
                case 4:
                    BASS_ChannelStop(slot.load());
                    break;
                case 5:
                    BASS_StreamFree(slot.exchange(0));
                    break;
                case 6:
                    BASS_GetDeviceInfo(rng() % 6, &info);
                    break;
                case 7:
                    // Made-up and stale handles.
                    BASS_ChannelPlay(HSTREAM(rng()), 1);
                    if (!mine.empty()) BASS_StreamFree(mine[rng() % mine.size()]);
                    break;
            }
        }
        std::lock_guard lock(madeMutex);
        made.insert(made.end(), mine.begin(), mine.end());
        --workersLeft;
    };

    std::thread cycler([&] {
        std::mt19937 rng(99);
        const int devices[] = {sinkB, 0, -1};
        while (workersLeft.load() > 0) {
            BASS_Free();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
            BASS_Init(devices[rng() % 3], 44100, 0, nullptr, nullptr);
            ++cycles;
            std::this_thread::sleep_for(std::chrono::microseconds(5000 + rng() % 25000));
        }
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back(worker, unsigned(i + 1));
    for (auto& t : workers) t.join();
    cycler.join();

    EXPECT_GT(created.load(), 100);
    EXPECT_GT(played.load(), kMinPlays);
    EXPECT_GE(cycles.load(), kMinCycles);
    // Handles are never handed out twice.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());

    // After one more cycle every handle from before is refused, and the library still works.
    BASS_Free();
    ASSERT_TRUE(BASS_Init(sinkB, 44100, 0, nullptr, nullptr));
    for (HSTREAM h : made) ASSERT_FALSE(BASS_ChannelPlay(h, 1)) << h;
    HSTREAM h = BASS_StreamCreateFile(1, clips[0].data(), 0, clips[0].size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(std::binary_search(made.begin(), made.end(), h));
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_TRUE(BASS_Free());
}

TEST(BassStress, EightThreadsForFiveSecondsWhileTheOutputIsCycledAndTheServerRestarts) {
    using Clock = std::chrono::steady_clock;
    const std::vector<std::vector<std::uint8_t>> clips = {loadFixture("beep_then_silence.mp3"),
                                                          loadFixture("m2_22k_mono_80.mp3"),
                                                          loadFixture("tone_3s.mp3")};
    const int sinkB = deviceNumber("Test Sink B");
    ASSERT_GE(sinkB, 2);
    ASSERT_TRUE(BASS_Init(sinkB, 44100, 0, nullptr, nullptr));
    const auto end = Clock::now() + std::chrono::seconds(5);
    std::atomic<long> created{0}, played{0}, cycles{0};
    std::atomic<bool> restarted{false};

    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        HSTREAM h = 0;
        while (Clock::now() < end) {
            if (h == 0) {
                const auto& clip = clips[rng() % clips.size()];
                h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
                if (h) ++created;
            }
            if (BASS_ChannelPlay(h, 1)) ++played;
            BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, float(rng() % 101) / 100.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
            if (rng() % 2) BASS_ChannelStop(h);
            if (rng() % 3 == 0) {
                BASS_StreamFree(h);
                h = 0;
            }
        }
        BASS_StreamFree(h);
    };
    std::thread cycler([&] {
        std::mt19937 rng(7);
        const int devices[] = {sinkB, -1, 1, 0};
        while (Clock::now() < end) {
            BASS_Free();
            BASS_Init(devices[rng() % 4], 44100, 0, nullptr, nullptr);
            ++cycles;
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 80));
        }
    });
    // The server goes away a second in and is back a little later, all while the rest runs.
    std::thread server([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        audiolib_test::killServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        restarted = audiolib_test::startServer();
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back(worker, unsigned(100 + i));
    for (auto& t : workers) t.join();
    cycler.join();
    server.join();
    ASSERT_TRUE(restarted.load()) << "the test server did not come back";
    EXPECT_GT(created.load(), 100);
    EXPECT_GT(played.load(), kMinPlays);
    EXPECT_GT(cycles.load(), 10);

    // Afterwards the library plays on the chosen sink as before.
    BASS_Free();
    testsupport::SinkRecorder listenB("test_sink_b");
    ASSERT_TRUE(listenB.start());
    ASSERT_TRUE(BASS_Init(deviceNumber("Test Sink B"), 44100, 0, nullptr, nullptr));
    HSTREAM h = BASS_StreamCreateFile(1, clips[2].data(), 0, clips[2].size(), 0);
    ASSERT_NE(h, 0u);
    long from = long(listenB.size());
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    auto pcm = listenB.snapshot();
    EXPECT_GE(
        testsupport::firstLoudSample(std::span<const int16_t>(pcm).subspan(size_t(from)), 0.05), 0);
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_TRUE(BASS_Free());
}

}  // namespace
