// F1-F12 and the stop key firing on hotkey threads of their own while the GUI thread plays and
// stops clips in the whole window: every audio call sequence stays whole and follows the stream
// made before it.
// Also run under ThreadSanitizer, where the threads really cross.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/window_setup.h"
#include "audio/bass_binding.h"
#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/key_state_source.h"
#include "tests/support/test_base.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> readCalls(const std::string& path) {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> call;
        for (std::string word; words >> word;) call.push_back(word);
        if (!call.empty()) calls.push_back(call);
    }
    return calls;
}

class HotkeyThreads : public testsupport::Test {};

TEST_F(HotkeyThreads, FireWhileTheGuiPlaysAndStops) {
    const std::string log = temporary.file("calls.log");
    setenv("SB_BASS_LOG", log.c_str(), 1);
    // A link: the creation handler replaces a regular file there that is not its own module.
    fs::create_symlink(testsupport::recordingLibraryFile(), temporary.file(".bass.so"));
    // Never destroyed: detached hotkey threads may still be playing when the test ends. No
    // keyboard: the actions are started below, as a press would start them.
    auto* program = new app::Program(launcher::portableFileLocations(temporary.path),
                                     std::make_unique<hotkeys::NoKeyStateSource>());
    ui::MainWindow window;
    app::setUpMainWindow(window, *program);
    std::ofstream(log, std::ios::trunc).close();
    auto* play = window.control<QAbstractButton>("按钮3");
    auto* stop = window.control<QAbstractButton>("超级按钮1");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(stop, nullptr);

    // Each round starts every hotkey's action the way a press does (F1-F12 play, the stop key
    // stops), then clicks play and stop while they run.
    constexpr int kRounds = 10;
    const auto& entries = program->hotkeys().table().entries;
    const int playKeys = static_cast<int>(hotkeys::kFunctionKeyBindings.size());
    const int stopKeys = static_cast<int>(entries.size()) - playKeys;
    ASSERT_EQ(stopKeys, 1) << "F1-F12 and the stop key";
    std::atomic<int> finished{0};
    for (int round = 0; round < kRounds; ++round) {
        for (const hotkeys::HotkeyEntry& entry : entries)
            hotkeys::startDetachedThread(
                [action = entry.action, &finished](std::int32_t id) {
                    action(id);
                    ++finished;
                },
                entry.id);
        QTest::mouseClick(play, Qt::LeftButton);
        QTest::mouseClick(stop, Qt::LeftButton);
    }
    const int started = kRounds * static_cast<int>(entries.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load() == started; }, 20000))
        << finished.load() << " of " << started << " hotkey actions ended";

    // Plays: stop and free the stream before, create, play, set the volume of the new one.
    // Stops: stop and free the stream before. Nothing else comes in between.
    const auto calls = readCalls(log);
    std::string current = "0";
    int plays = 0, stops = 0;
    for (std::size_t i = 0; i < calls.size();) {
        ASSERT_GE(calls.size() - i, 2u) << "cut-off sequence at call " << i;
        ASSERT_EQ(calls[i], (std::vector<std::string>{"BASS_ChannelStop", current})) << i;
        ASSERT_EQ(calls[i + 1], (std::vector<std::string>{"BASS_StreamFree", current})) << i;
        i += 2;
        if (i < calls.size() && calls[i][0] == "BASS_StreamCreateFile") {
            ASSERT_GE(calls.size() - i, 3u) << "cut-off play sequence at call " << i;
            current = calls[i].back();
            ASSERT_EQ(calls[i + 1], (std::vector<std::string>{"BASS_ChannelPlay", current, "1"}))
                << i;
            ASSERT_EQ(calls[i + 2].size(), 4u) << i;
            EXPECT_EQ(calls[i + 2][0], "BASS_ChannelSetAttribute") << i;
            EXPECT_EQ(calls[i + 2][1], current) << i;
            i += 3;
            ++plays;
        } else {
            ++stops;
        }
    }
    EXPECT_EQ(plays, kRounds * (playKeys + 1));
    EXPECT_EQ(stops, kRounds * (stopKeys + 1));
}

}  // namespace
