// The real program under a real X server: function keys pressed through XTest while another
// client has the focus play the clips of their buttons (seen in the recording audio library's
// log), and that client still gets the keys; short taps count; the stop key stops the clip as
// 配置.ini sets it; an idle program's GUI thread wakes only for its animations.

#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/focus_holder.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;

namespace {

using testsupport::FocusHolder;

class HotkeysEndToEnd : public testing::Test {
  protected:
    void SetUp() override { startProgram(nullptr); }
    // Starts the program, with `settings` (GBK bytes) as its 配置.ini when not null.
    void startProgram(const char* settings) {
        ASSERT_TRUE(x.ok()) << "no X server";
        run.link(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                 ".bass.so");
        if (settings) std::ofstream(run.path("配置.ini"), std::ios::binary) << settings;
        ASSERT_TRUE(run.start({{"SB_BASS_LOG", run.path("bass.log")}}));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }
    void TearDown() override { run.kill(); }

    // Where the clip bytes of each stream made so far lie: tells clips apart.
    std::vector<std::string> streamsMade() {
        std::ifstream log(run.path("bass.log"));
        std::vector<std::string> made;
        for (std::string line; std::getline(log, line);) {
            std::istringstream words(line);
            std::string call, mem, bytes;
            words >> call >> mem >> bytes;
            if (call == "BASS_StreamCreateFile") made.push_back(bytes);
        }
        return made;
    }
    // The log's lines from the one that made the stream of the last play on.
    std::vector<std::string> sinceLastStream() {
        std::ifstream log(run.path("bass.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("BASS_StreamCreateFile", 0) == 0) lines.clear();
            lines.push_back(line);
        }
        return lines;
    }
    // Whether the clip of the last play was stopped and freed: the stop handler's two calls
    // on its handle, within `wait`.
    bool lastClipStopped(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto lines = sinceLastStream();
            if (!lines.empty() && lines.front().rfind("BASS_StreamCreateFile", 0) == 0) {
                const std::string handle = lines.front().substr(lines.front().rfind(' ') + 1);
                for (std::size_t i = 1; i + 1 < lines.size(); ++i)
                    if (lines[i] == "BASS_ChannelStop " + handle &&
                        lines[i + 1] == "BASS_StreamFree " + handle)
                        return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    // Waits up to two seconds for `count` streams in all.
    std::vector<std::string> waitForStreams(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        auto made = streamsMade();
        while (made.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            made = streamsMade();
        }
        return made;
    }
    void press(const char* key, std::chrono::milliseconds held) {
        x.keyDown(key);
        std::this_thread::sleep_for(held);
        x.keyUp(key);
    }
    // What a click on the button plays.
    std::string clipOfClick(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        EXPECT_EQ(row.page, 0) << row.name;  // the page shown at start
        const std::size_t before = streamsMade().size();
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
        const auto made = waitForStreams(before + 1);
        EXPECT_EQ(made.size(), before + 1) << "the click on " << row.name << " played nothing";
        return made.size() > before ? made[before] : "";
    }

    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

TEST_F(HotkeysEndToEnd, F9PlaysItsButtonWhileAnotherClientHasTheFocusAndGetsTheKey) {
    FocusHolder other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.hasFocus());
    const std::size_t before = streamsMade().size();
    press("F9", 50ms);
    const auto made = waitForStreams(before + 1);
    ASSERT_EQ(made.size(), before + 1) << "F9 played nothing";
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (other.count("F9") != std::pair{1, 1} && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.count("F9"), (std::pair{1, 1})) << "the focused client lost F9";
    EXPECT_EQ(made[before], clipOfClick(54)) << "F9 played another clip than 按钮54";
}

TEST_F(HotkeysEndToEnd, F1PlaysWithTheWindowHidden) {
    const std::string clip = clipOfClick(3);
    XUnmapWindow(x.display(), window);
    x.sync();
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (x.isViewable(window) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(x.isViewable(window));
    const std::size_t before = streamsMade().size();
    press("F1", 50ms);
    const auto made = waitForStreams(before + 1);
    ASSERT_EQ(made.size(), before + 1) << "F1 played nothing";
    EXPECT_EQ(made[before], clip);
}

TEST_F(HotkeysEndToEnd, F1HeldPlaysOnce) {
    const std::size_t before = streamsMade().size();
    press("F1", 300ms);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(waitForStreams(before + 1).size(), before + 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(streamsMade().size(), before + 1);
}

TEST_F(HotkeysEndToEnd, CtrlF1PlaysNothing) {
    const std::size_t before = streamsMade().size();
    x.keyDown("Control_L");
    press("F1", 50ms);
    std::this_thread::sleep_for(30ms);
    x.keyUp("Control_L");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(streamsMade().size(), before);
    // The keys work: F1 alone plays.
    press("F1", 50ms);
    EXPECT_EQ(waitForStreams(before + 1).size(), before + 1);
}

// Taps of 2 ms, each at a random moment, as a macro pad sends them: every one plays. They
// come 60 to 120 ms apart: a tap that follows the previous one before any poll has seen the
// key up again reads as the same press, which a machine too busy to run the program for that
// long would cause.
TEST_F(HotkeysEndToEnd, ShortTapsOfF5EachPlayOnce) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gapUs(60000, 120000);
    const std::size_t before = streamsMade().size();
    constexpr int kTaps = 50;
    for (int i = 0; i < kTaps; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        press("F5", 2ms);
    }
    const auto made = waitForStreams(before + kTaps);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(streamsMade().size(), before + kTaps);
    ASSERT_GE(made.size(), before + 1);
    EXPECT_EQ(made[before], clipOfClick(20)) << "F5 played another clip than 按钮20";
}

TEST_F(HotkeysEndToEnd, F5HeldForASecondPlaysOnce) {
    const std::size_t before = streamsMade().size();
    press("F5", 1000ms);
    EXPECT_EQ(waitForStreams(before + 1).size(), before + 1);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(streamsMade().size(), before + 1);
}

TEST_F(HotkeysEndToEnd, PauseStopsTheClipWhileAnotherClientHasTheFocus) {
    FocusHolder other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.hasFocus());
    const std::size_t before = streamsMade().size();
    press("F9", 30ms);
    ASSERT_EQ(waitForStreams(before + 1).size(), before + 1);
    std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(lastClipStopped(0ms));
    press("Pause", 30ms);
    EXPECT_TRUE(lastClipStopped(2s)) << "Pause did not stop the clip";
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (other.count("Pause") != std::pair{1, 1} && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.count("Pause"), (std::pair{1, 1})) << "the focused client lost Pause";
}

// Idle, the GUI thread wakes for the banner's steps (20 per 2.5 s tick of 时钟1, each handed
// to it), the tick itself and the badge's frames (5 per 2.6 s loop), and for nothing on a
// clock of its own. Counted from the kernel's context switches of that thread over 5 s, after
// 3 s of rest. A banner step costs about three switches (the wake-up, then a round trip to the
// X server whose reply the toolkit's reader thread hands over), and 5 s can hold parts of three
// banner runs, so the bound allows four per animation event: about 41 a second, where a 10 ms
// poll alone would add 100.
TEST_F(HotkeysEndToEnd, IdleGuiThreadWakesOnlyForTheAnimations) {
    auto switches = [this] {
        std::ifstream status("/proc/" + std::to_string(run.pid()) + "/task/" +
                             std::to_string(run.pid()) + "/status");
        long total = 0;
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        return total;
    };
    std::this_thread::sleep_for(3s);
    const long before = switches();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);
    const long after = switches();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = (after - before) / seconds;
    constexpr double kAnimationEvents = 20 / 2.5 + 1 / 2.5 + 5 / 2.6;
    std::printf("GUI thread, idle: %.1f wake-ups/s (animation events %.1f/s)\n", perSecond,
                kAnimationEvents);
    EXPECT_GT(after, before) << "the thread was not watched";
    EXPECT_LE(perSecond, 4 * kAnimationEvents);
}

// 停止键 in 配置.ini, read at start: a key number, 0 for none; a bad value means Pause. The file
// is GBK, or UTF-8 as a Linux editor saves it.
enum class Encoding { Gbk, Utf8, Utf8WithBom };

struct StopKeyCase {
    const char* name;
    const char* value;     // nullptr: no such key
    const char* stopKey;   // the key that stops, or nullptr
    const char* otherKey;  // a key that does not stop
    Encoding encoding = Encoding::Gbk;
};

void PrintTo(const StopKeyCase& c, std::ostream* os) { *os << c.name; }

class StopKeySetting : public HotkeysEndToEnd, public testing::WithParamInterface<StopKeyCase> {
  protected:
    void SetUp() override {
        const StopKeyCase& c = GetParam();
        std::string settings;
        if (c.encoding == Encoding::Gbk) {
            // [设置] 通道=1 停止键=value
            settings = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=1\r\n";
            if (c.value) settings += std::string("\xCD\xA3\xD6\xB9\xBC\xFC=") + c.value + "\r\n";
        } else {
            if (c.encoding == Encoding::Utf8WithBom) settings = "\xEF\xBB\xBF";
            settings += "[设置]\n通道=1\n";
            if (c.value) settings += std::string("停止键=") + c.value + "\n";
        }
        startProgram(settings.c_str());
    }
};

TEST_P(StopKeySetting, StopsWithItsKeyOnly) {
    const StopKeyCase& c = GetParam();
    FocusHolder other;
    ASSERT_TRUE(other.ok());
    const std::size_t before = streamsMade().size();
    press("F9", 30ms);
    ASSERT_EQ(waitForStreams(before + 1).size(), before + 1);
    press(c.otherKey, 30ms);
    EXPECT_FALSE(lastClipStopped(400ms)) << c.otherKey << " stopped the clip";
    if (c.stopKey) {
        press(c.stopKey, 30ms);
        EXPECT_TRUE(lastClipStopped(2s)) << c.stopKey << " did not stop the clip";
    }
}

const StopKeyCase kStopKeyCases[] = {
    {"NotSetMeansPause", nullptr, "Pause", "Scroll_Lock"},
    {"ZeroTurnsItOff", "0", nullptr, "Pause"},
    {"ScrollLock", "145", "Scroll_Lock", "Pause"},
    {"TextMeansPause", "abc", "Pause", "Scroll_Lock"},
    {"NegativeMeansPause", "-5", "Pause", "Scroll_Lock"},
    {"TooLargeMeansPause", "256", "Pause", "Scroll_Lock"},
    {"Utf8ZeroTurnsItOff", "0", nullptr, "Pause", Encoding::Utf8},
    {"Utf8WithBomZeroTurnsItOff", "0", nullptr, "Pause", Encoding::Utf8WithBom},
    {"Utf8ScrollLock", "145", "Scroll_Lock", "Pause", Encoding::Utf8},
};

INSTANTIATE_TEST_SUITE_P(HotkeysEndToEnd, StopKeySetting, testing::ValuesIn(kStopKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
