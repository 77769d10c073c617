// The program's audio calls, seen through the recording audio library loaded the real way:
// linked as .bass.so into a run directory and bound on first use.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/window_setup.h"
#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/key_state_source.h"
#include "resources/store.h"
#include "tests/support/test_base.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace fs = std::filesystem;

namespace {

std::string g_runDir;
std::string g_log;
ui::MainWindow* g_window = nullptr;
app::Program* g_program = nullptr;

// The session's run directory, with the recording audio library as its module.
class Session : public testing::Environment {
  public:
    void SetUp() override {
        g_runDir = run_.path;
        g_log = run_.file("calls.log");
        // A link: the creation handler replaces a regular file there that is not its own
        // module.
        fs::create_symlink(testsupport::recordingLibraryFile(), run_.file(".bass.so"));
        setenv("SB_BASS_LOG", g_log.c_str(), 1);
        setenv("SB_BASS_DEVICES", "Default", 1);
        // Lives for the whole run, as the program's does: hotkey threads may still use it.
        g_program = new app::Program(launcher::portableFileLocations(run_.path));
    }

  private:
    testsupport::TemporaryDirectory run_;
};

[[maybe_unused]] testing::Environment* const g_session =
    testing::AddGlobalTestEnvironment(new Session);

std::vector<std::string> takeLog() {
    std::vector<std::string> lines;
    std::ifstream in(g_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    std::ofstream(g_log, std::ios::trunc).close();
    return lines;
}

std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::vector<std::string> playSequence(int button, unsigned previous, unsigned next,
                                      const char* volume) {
    const resources::Bytes clip = resources::ClipBlock(button).content();
    return {
        "BASS_ChannelStop " + std::to_string(previous),
        "BASS_StreamFree " + std::to_string(previous),
        "BASS_StreamCreateFile 1 " + pointerText(clip.data()) + " 0 " +
            std::to_string(clip.size()) + " 0 -> " + std::to_string(next),
        "BASS_ChannelPlay " + std::to_string(next) + " 1",
        "BASS_ChannelSetAttribute " + std::to_string(next) + " 2 " + volume,
    };
}

void click(const char* name) {
    auto* button = g_window->control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// The tests run in order in one process, as one session of the program.

TEST(AudioCalls, StartUpInitialisesTheDefaultDeviceAfterTheDeviceLoop) {
    g_window = new ui::MainWindow;
    app::setUpMainWindow(*g_window, *g_program);
    const auto log = takeLog();
    ASSERT_FALSE(log.empty());
    std::vector<std::string> expected;
    for (int i = 1; i <= 128; ++i) expected.push_back("BASS_GetDeviceInfo " + std::to_string(i));
    expected.push_back("BASS_Init -1 44100 0 win null");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(g_program->player().CurrentStream(), 0u);
    EXPECT_EQ(g_program->player().PlaybackVolume(), 1.0f);
    EXPECT_EQ(g_window->control<QSlider>("滑块条1")->value(), 50);
}

TEST(AudioCalls, StartUpLeavesEveryStepDone) {
    // Hotkeys: F1 to F12 in order, then the stop key (Pause: no 配置.ini names another).
    const auto& entries = g_program->hotkeys().table().entries;
    ASSERT_EQ(entries.size(), 13u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(entries[i].id, 1000001 + i);
        EXPECT_EQ(entries[i].keyCode, 112 + i);
    }
    EXPECT_EQ(entries[12].id, 1000013);
    EXPECT_EQ(entries[12].keyCode, 19);
    // Slideshow: the first slide of each box, and 时钟1 running at 2500 ms.
    for (int box : {4, 5, 6}) {
        const std::string name = "图片框" + std::to_string(box);
        const auto* picture = g_window->control<ui::PictureBox>(name.c_str());
        ASSERT_NE(picture, nullptr);
        const resources::Bytes first = resources::slideBlock(box, 1).content();
        EXPECT_EQ(picture->picture(),
                  QByteArray(reinterpret_cast<const char*>(first.data()), qsizetype(first.size())))
            << name;
    }
    auto* clock = g_window->control<QTimer>("时钟1");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 2500);
    // Banner text, two lines.
    auto* banner = g_window->control<QWidget>("透明标签3");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(
        banner->property("text").toString().startsWith(QStringLiteral(" Zorvan音频调试QQ：")));
    // The device list holds the one scripted device, selected.
    auto* list = g_window->control<QComboBox>("组合框1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Default"));
    EXPECT_EQ(list->currentIndex(), 0);
    // The skin is on.
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("xp-skin"));
}

TEST(AudioCalls, ClickPlaysTheButtonsBlockFromMemory) {
    click("按钮3");
    EXPECT_EQ(takeLog(), playSequence(3, 0, 1, "1"));
    EXPECT_EQ(g_program->player().CurrentStream(), 1u);
}

TEST(AudioCalls, AnotherClickCutsOffTheClipBefore) {
    // 按钮41 plays the block of 按钮28.
    click("按钮41");
    EXPECT_EQ(takeLog(), playSequence(28, 1, 2, "1"));
    click("按钮28");
    EXPECT_EQ(takeLog(), playSequence(28, 2, 3, "1"));
}

TEST(AudioCalls, StopStopsAndFreesTheCurrentStream) {
    click("超级按钮1");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_ChannelStop 3", "BASS_StreamFree 3"}));
    // CurrentStream keeps the released handle: a second stop repeats the same calls.
    click("超级按钮1");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_ChannelStop 3", "BASS_StreamFree 3"}));
}

TEST(AudioCalls, SliderSetsTheVolumeOfTheCurrentAndEveryLaterClip) {
    auto* slider = g_window->control<QSlider>("滑块条1");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);  // position 1
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_ChannelSetAttribute 3 2 0.0199999996"}));
    EXPECT_EQ(g_program->player().PlaybackVolume(), 0.02f);
    click("按钮10");
    EXPECT_EQ(takeLog(), playSequence(10, 3, 4, "0.0199999996"));
    QTest::keyClick(slider, Qt::Key_End);  // position 50
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_ChannelSetAttribute 4 2 1"}));
    QTest::keyClick(slider, Qt::Key_PageDown);  // one page step back: 45
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_ChannelSetAttribute 4 2 0.899999976"}));
}

TEST(AudioCalls, CloseReleasesTheLibraryAndAlwaysGoesAhead) {
    EXPECT_TRUE(g_window->close());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"BASS_Free"}));
}
