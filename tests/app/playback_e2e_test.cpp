// The real program, its own audio library and a real audio server: clicks made through the X
// server are heard on the default sink's monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audiolib/mp3_decoder.h"
#include "resources/store.h"
#include "tests/support/clip_checks.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/program_runner.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;
using testsupport::kSilence;
using testsupport::SinkRecorder;

namespace {

constexpr int kRate = SinkRecorder::kRate;

class Playback : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(recorder.start()) << "cannot record the default sink's monitor";
        ASSERT_TRUE(run.start());
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }

    void TearDown() override {
        recorder.stop();
        run.kill();
    }

    // Clicks the middle of a clip button, or of a control at (left, top, width, height).
    void clickButton(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        // Page 0 shows at start; every button used here is on it.
        ASSERT_EQ(row.page, 0) << row.name;
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
    }
    void clickAt(int left, int top) { x.click(originX + left, originY + top); }

    // Samples recorded from `from` on for `length`.
    std::vector<int16_t> recorded(size_t from, std::chrono::milliseconds length) {
        return testsupport::recorded(recorder, from, length);
    }

    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    SinkRecorder recorder{"test_sink_a"};
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

}  // namespace

// Milliseconds from the start of a clip to its first loud moment, from the clip itself.
double clipOnsetMs(int button, double threshold) {
    const resources::Bytes bytes = resources::ClipBlock(button).content();
    auto decoder = audiolib::Mp3Decoder::open(bytes.data(), bytes.size());
    if (!decoder) return -1;
    const int channels = decoder->channels();
    std::vector<float> frames(size_t(decoder->rate()) * 2 * size_t(channels));
    const size_t got = decoder->read(frames.data(), frames.size() / size_t(channels));
    std::vector<int16_t> mono(got);
    for (size_t i = 0; i < got; ++i) mono[i] = int16_t(frames[i * size_t(channels)] * 32767);
    const long onset =
        testsupport::firstLoudSample(mono, threshold, size_t(decoder->rate() / 1000));
    return onset < 0 ? -1 : onset * 1000.0 / decoder->rate();
}

TEST_F(Playback, ClickIsHeardAtOnceOnTheDefaultDevice) {
    const double intrinsic = clipOnsetMs(3, 0.01);
    ASSERT_GE(intrinsic, 0);
    const size_t mark = recorder.size();
    clickButton(3);
    const auto pcm = recorded(mark, 1500ms);
    const long onset = testsupport::firstLoudSample(pcm, 0.01);
    ASSERT_GE(onset, 0) << "nothing heard within 1.5 s";
    // From the click's release to the clip's first sound, read off the recording itself, less
    // the time the clip takes to get loud on its own.
    const double latency = onset * 1000.0 / kRate - intrinsic;
    EXPECT_LE(latency, 100) << "first sound after " << latency << " ms";
}

TEST_F(Playback, NewClipCutsOffTheOneBefore) {
    clickButton(39);  // "鞭打男人F7", about 20 s
    std::this_thread::sleep_for(500ms);
    clickButton(9);  // "羡慕声F11", well under a second
    const size_t mark = recorder.size();
    const auto pcm = recorded(mark, 2500ms);
    EXPECT_GT(testsupport::rms({pcm.data(), size_t(kRate / 2)}), kSilence);
    // The long clip would still sound here had it not been cut off.
    EXPECT_LT(testsupport::rms({pcm.data() + 2 * kRate, size_t(kRate / 2)}), kSilence);
}

TEST_F(Playback, StopSilencesTheClip) {
    clickButton(39);
    std::this_thread::sleep_for(700ms);
    const size_t mark = recorder.size();
    clickAt(317 + 36, 237 + 14);  // 超级按钮1 "停止播放"
    const auto pcm = recorded(mark, 600ms);
    const long last = testsupport::lastLoudSample(pcm, kSilence);
    EXPECT_LE(last, 100 * kRate / 1000) << "sound went on for " << last * 1000 / kRate << " ms";
}

TEST_F(Playback, SliderAtOneGivesOneFiftiethOfTheLevel) {
    auto levelOfClip = [&] {
        const size_t mark = recorder.size();
        clickButton(39);
        const auto pcm = recorded(mark, 1500ms);
        clickAt(317 + 36, 237 + 14);
        std::this_thread::sleep_for(200ms);
        // Skip the start, where the two takes may differ by a few milliseconds of latency.
        return testsupport::rms({pcm.data() + kRate / 4, size_t(kRate)});
    };
    const double full = levelOfClip();
    ASSERT_GT(full, 0.01);
    clickAt(84 + 4, 238 + 13);  // a click in the slider's channel gives it the focus
    x.key("Home");              // position 1
    std::this_thread::sleep_for(100ms);
    const double low = levelOfClip();
    EXPECT_NEAR(low / full, 0.02, 0.02 * 0.25) << "full " << full << ", at 1: " << low;
}

TEST_F(Playback, ClosingEndsTheProcess) {
    clickButton(39);
    std::this_thread::sleep_for(300ms);
    const size_t mark = recorder.size();
    x.requestClose(window);
    EXPECT_EQ(run.wait(5000), 0);
    const auto pcm = recorded(mark, 500ms);
    EXPECT_LT(testsupport::rms({pcm.data() + kRate / 4, size_t(kRate / 4)}), kSilence);
}
