// What a user reports "no sound" or "keys do nothing" with: the real program on the test X and
// audio servers logs where its files are, the server, the output device and sink, and the key
// source, once the usual logging rules ask for it, and nothing when they do not.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;

namespace {

class Diagnostics : public testing::Test {
  protected:
    // Starts the program with `rules` as QT_LOGGING_RULES, then plays clip 3 by a click.
    void startAndPlay(const std::string& rules) {
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_TRUE(run.start({{"QT_LOGGING_RULES", rules}}));
        const unsigned long window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        int originX = 0, originY = 0;
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        const ui::ClipButton& row = *ui::findClipButton(3);
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
    }

    // The program's stderr once it holds every one of `parts`, or after 10 s.
    std::string stderrWith(const std::vector<std::string>& parts) {
        std::string text;
        for (auto end = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
            text = run.stderrText();
            bool all = true;
            for (const std::string& part : parts) all = all && text.find(part) != std::string::npos;
            if (all) break;
        }
        return text;
    }

    void TearDown() override { run.kill(); }

    testsupport::X11Client x;
    testsupport::ProgramRunner run;
};

TEST_F(Diagnostics, TheInfoRulesLogFilesServerDeviceSinkAndKeySource) {
    startAndPlay("soundboard.*.info=true;soundboard.audio=true");
    const std::vector<std::string> expected = {
        "soundboard.settings: settings and audio module beside the program in " +
            run.runDirectory(),
        "soundboard.keys: key source: X11 (an X11 session)",
        "soundboard.audio: connected to the sound server ",
        "soundboard.audio: output on the default device (none stored)",
        "soundboard.audio: output on the server's default sink",
    };
    const std::string text = stderrWith(expected);
    for (const std::string& part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << "\"" << part << "\" not in:\n" << text;
}

TEST_F(Diagnostics, WithoutRulesNothingIsLogged) {
    startAndPlay("");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(run.stderrText(), "");
}

}  // namespace
