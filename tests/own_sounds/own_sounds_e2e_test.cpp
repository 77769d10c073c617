// Own sounds on clip buttons in the real program, under the test X server and playing into the
// real audio server: each kind put on a button through the right-click menu (the file dialog
// answered through its seam) plays at a left click, still does after a restart, and "恢复原声"
// brings back the built-in clip; sounds of any level play at the clips' loudness; files that are
// no sound are refused with their message and change nothing.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/loudness_reference.h"
#include "base/gbk.h"
#include "tests/support/clip_checks.h"
#include "tests/support/pcm_analysis.h"
#include "tests/support/program_runner.h"
#include "tests/support/shell.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/test_base.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;
using testsupport::SinkRecorder;

namespace {

constexpr int kRate = SinkRecorder::kRate;

// Clip buttons on the first page, which shows at start.
std::vector<int> firstPageButtons() {
    std::vector<int> buttons;
    for (const ui::ClipButton& row : ui::kClipButtons)
        if (row.page == 0) buttons.push_back(row.button);
    return buttons;
}

// Makes a sound file with sox (Opus: sox's WAV through ffmpeg, as sox writes no Opus).
std::string makeSound(const std::string& dir, const std::string& name, const std::string& synth) {
    const std::string path = dir + "/" + name;
    const bool opus = name.ends_with(".opus");
    const std::string target = opus ? path + ".wav" : path;
    testsupport::shellOutput("sox -n -r 44100 -c 2 '" + target + "' synth " + synth + " 2>&1");
    if (opus)
        testsupport::shellOutput("ffmpeg -v error -y -i '" + target + "' -c:a libopus -b:a 96k '" +
                                 path + "' 2>&1 && rm '" + target + "'");
    return path;
}

// Integrated loudness of a mono recording, as a sound played on both sides.
double recordedLoudness(const std::vector<int16_t>& pcm) {
    ebur128_state* state = ebur128_init(1, kRate, EBUR128_MODE_I);
    ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    std::vector<float> samples(pcm.begin(), pcm.end());
    for (float& s : samples) s /= 32768.0f;
    ebur128_add_frames_float(state, samples.data(), samples.size());
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

class OwnSounds : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(recorder.start()) << "cannot record the default sink's monitor";
        answer = sounds.file("answer");
        startProgram();
    }
    void TearDown() override {
        recorder.stop();
        run.kill();
    }

    void startProgram() {
        ASSERT_TRUE(run.start({{"SOUNDBOARD_SOUND_FILE_ANSWER", answer}}));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }
    void restartProgram() {
        run.kill();
        startProgram();
    }

    void pointAt(int button, int mouse) {
        const ui::ClipButton& row = *ui::findClipButton(button);
        ASSERT_EQ(row.page, 0) << row.name;
        x.click(originX + row.left + 36, originY + 5 + row.top + 16, mouse);
    }
    void click(int button) { pointAt(button, 1); }
    // Opens the button's menu and takes its `entry`th entry (from 1) by the keyboard.
    void chooseFromMenu(int button, int entry) {
        pointAt(button, 3);
        std::this_thread::sleep_for(400ms);
        for (int i = 0; i < entry; ++i) x.key("Down");
        x.key("Return");
    }
    // "换成我的声音…" with `file` as the dialog's answer.
    void replaceBy(int button, const std::string& file) {
        testsupport::writeFile(answer, file + "\n");
        chooseFromMenu(button, 1);
    }

    std::string settings() const {
        return base::gbk::toUtf8(testsupport::readFile(run.path("配置.ini")));
    }
    // The entry of `button` in 我的声音, once it reads `nonEmpty` (or after 10 s).
    std::string entryOf(int button, bool nonEmpty) {
        const std::string key = "按钮" + std::to_string(button) + "=";
        std::string value;
        for (int i = 0; i < 100; ++i) {
            const std::string text = settings();
            const std::size_t at = text.find(key);
            value = at == std::string::npos
                        ? std::string()
                        : text.substr(at + key.size(), text.find('\r', at) - at - key.size());
            if (value.empty() != nonEmpty) return value;
            std::this_thread::sleep_for(100ms);
        }
        return value;
    }

    // Clicks the button and records `length` of what plays.
    std::vector<int16_t> play(int button, std::chrono::milliseconds length) {
        const std::size_t mark = recorder.size();
        click(button);
        return testsupport::recorded(recorder, mark, length);
    }

    testsupport::TemporaryDirectory sounds;
    std::string answer;
    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    SinkRecorder recorder{"test_sink_a"};
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

TEST_F(OwnSounds, EachKindPlaysFromItsButtonBeforeAndAfterARestartUntilRestored) {
    struct Kind {
        const char* file;
        int hz;
    } kinds[] = {
        {"一声.wav", 440},  {"two.flac", 550},     {"three.ogg", 660},
        {"four.opus", 770}, {"five six.mp3", 880},
    };
    const std::vector<int> buttons = firstPageButtons();
    ASSERT_GE(buttons.size(), std::size(kinds));
    auto heard = [&](int button, int hz) {
        const auto pcm = play(button, 1500ms);
        return testsupport::toneAmplitude({pcm.data() + kRate / 2, std::size_t(kRate / 2)}, hz,
                                          kRate);
    };
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].file);
        const std::string file =
            makeSound(sounds.path, kinds[i].file, "3 sine " + std::to_string(kinds[i].hz));
        const std::string before = testsupport::readFile(file);
        ASSERT_FALSE(before.empty());
        replaceBy(buttons[i], file);
        const std::string entry = entryOf(buttons[i], true);
        ASSERT_FALSE(entry.empty()) << run.stderrText();
        const std::string stored = run.path("我的声音/" + entry.substr(0, entry.find('|')));
        EXPECT_TRUE(testsupport::readFile(stored) == before) << stored << " is no copy";
        EXPECT_TRUE(testsupport::readFile(file) == before) << "the original was written";
        EXPECT_GT(heard(buttons[i], kinds[i].hz), 0.05);
    }
    restartProgram();
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].file);
        EXPECT_GT(heard(buttons[i], kinds[i].hz), 0.05);
    }
    // Back to the built-in clip: no tone, but sound.
    chooseFromMenu(buttons[0], 2);
    EXPECT_EQ(entryOf(buttons[0], false), "");
    const auto pcm = play(buttons[0], 1500ms);
    EXPECT_GT(testsupport::rms(pcm), testsupport::kSound);
    EXPECT_LT(
        testsupport::toneAmplitude({pcm.data() + kRate / 2, std::size_t(kRate / 2)}, 440, kRate),
        0.01);
}

TEST_F(OwnSounds, QuietAndLoudSoundsPlayAtTheClipsLoudness) {
    const std::vector<int> buttons = firstPageButtons();
    // The same pink noise, 20 dB apart.
    const std::string quiet = makeSound(sounds.path, "quiet.flac", "5 pinknoise vol 0.06");
    const std::string loud = makeSound(sounds.path, "loud.flac", "5 pinknoise vol 0.6");
    replaceBy(buttons[0], quiet);
    ASSERT_FALSE(entryOf(buttons[0], true).empty()) << run.stderrText();
    replaceBy(buttons[1], loud);
    ASSERT_FALSE(entryOf(buttons[1], true).empty()) << run.stderrText();
    auto loudness = [&](int button) {
        const auto pcm = play(button, 4500ms);
        return recordedLoudness({pcm.begin() + kRate / 4, pcm.end()});
    };
    const double a = loudness(buttons[0]);
    const double b = loudness(buttons[1]);
    std::printf(
        "recorded: quiet import %.2f LUFS, loud import %.2f LUFS, clips' median %.2f LUFS\n", a, b,
        audio::kBuiltInLoudness);
    EXPECT_NEAR(a, b, 1.0);
    EXPECT_NEAR(a, audio::kBuiltInLoudness, 1.0);
    EXPECT_NEAR(b, audio::kBuiltInLoudness, 1.0);
}

TEST_F(OwnSounds, FilesThatAreNoSoundAreRefusedAndChangeNothing) {
    const int button = firstPageButtons().front();
    const std::string flac = makeSound(sounds.path, "whole.flac", "3 sine 500");
    const std::string bytes = testsupport::readFile(flac);
    testsupport::writeFile(sounds.file("text.mp3"), "This is no sound at all.\n");
    testsupport::writeFile(sounds.file("cut.flac"), bytes.substr(0, bytes.size() / 2));
    testsupport::writeFile(sounds.file("empty.wav"), "");
    testsupport::writeFile(sounds.file("huge.wav"), "");
    ASSERT_EQ(::truncate(sounds.file("huge.wav").c_str(), 1ll << 30), 0);
    ASSERT_EQ(::mkfifo(sounds.file("fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(sounds.file("folder.mp3").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(sounds.file("sub").c_str(), 0700), 0);
    testsupport::writeFile(sounds.file("a\nb.mp3"), "no sound\n");
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {sounds.file("text.mp3"), "“text.mp3”无法播放"},
        {sounds.file("cut.flac"), "“cut.flac”无法播放"},
        {sounds.file("empty.wav"), "“empty.wav”是空文件"},
        {sounds.file("huge.wav"), "“huge.wav”超过 64 MB"},
        {sounds.file("fifo.ogg"), "“fifo.ogg”不是普通文件"},
        {sounds.file("folder.mp3"), "“folder.mp3”不是普通文件"},
        {sounds.file("sub/../a\nb.mp3"), "“a?b.mp3”无法播放"},
    };
    // A setting of the user's, so there is a file to stay as it is.
    testsupport::writeFile(run.path("配置.ini"), base::gbk::fromUtf8("[设置]\r\n通道=1\r\n"));
    const std::string before = testsupport::readFile(run.path("配置.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        replaceBy(button, c.path);
        std::string err;
        for (int i = 0; i < 50 && err.find(c.message) == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            err = run.stderrText();
        }
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The message box takes the keyboard; its OK closes it.
        std::this_thread::sleep_for(300ms);
        x.key("Return");
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(std::filesystem::exists(run.path("我的声音")));
        EXPECT_EQ(testsupport::readFile(run.path("配置.ini")), before);
    }
}

}  // namespace
