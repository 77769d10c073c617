// A Wayland session in which no input device can be read: the real key-state source choice
// says so, on stderr and to the window, and the window shows the notice once, without a
// dialog, pointing to the README section on desktop shortcuts, which exists.
#include "app/shortcut_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <sstream>

#include "hotkeys/source_choice.h"
#include "tests/support/test_base.h"
#include "ui/main_window.h"

namespace {

// The temporary directory stands for an input directory without a readable device.
class ShortcutNotice : public testsupport::Test {
  protected:
    void SetUp() override {
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        unsetenv("DISPLAY");
    }
    void TearDown() override { unsetenv("WAYLAND_DISPLAY"); }
    const std::string& inputDir = temporary.path;
};

}  // namespace

TEST_F(ShortcutNotice, WaylandWithoutDevicesIsToldInTheWindowOnce) {
    bool waylandWithoutDevices = false;
    testing::internal::CaptureStderr();
    auto source = hotkeys::chooseKeyStateSource(inputDir, &waylandWithoutDevices);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waylandWithoutDevices);
    EXPECT_NE(said.find(hotkeys::kWaylandShortcutsSection), std::string::npos) << said;
    EXPECT_EQ(said.find("input' group"), std::string::npos) << said;

    ui::MainWindow window;
    window.show();
    auto* label = window.control<QLabel>("标签1");
    ASSERT_NE(label, nullptr);
    const QString own = label->text();
    const int topLevels = int(QApplication::topLevelWidgets().size());
    app::showShortcutNotice(window, 300);

    EXPECT_EQ(label->text(), app::shortcutNoticeText());
    const QString tip = label->toolTip();
    for (const char* part : {"soundboard --play N", "soundboard --stop", "GNOME", "KDE",
                             "自定义快捷键", hotkeys::kWaylandShortcutsSection})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(part)))
            << part << " not in " << tip.toStdString();
    EXPECT_FALSE(tip.contains("input")) << tip.toStdString();
    // Nothing modal, no window of its own: the window stays usable throughout.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), topLevels);

    // Transient: the label's own text comes back; the explanation stays as its tooltip.
    QTest::qWait(500);
    EXPECT_EQ(label->text(), own);
    EXPECT_EQ(label->toolTip(), tip);
}

TEST_F(ShortcutNotice, ReadmeHasTheSectionItPointsTo) {
    const char* source = std::getenv("SB_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string heading = std::string("## ") + hotkeys::kWaylandShortcutsSection + "\n";
    const size_t at = readme.find(heading);
    ASSERT_NE(at, std::string::npos) << "README lacks " << heading;
    const std::string section = readme.substr(at, readme.find("\n## ", at + 1) - at);
    for (const char* part : {"soundboard --play", "soundboard --stop", "Settings → Keyboard",
                             "Custom Shortcuts", "System Settings"})
        EXPECT_NE(section.find(part), std::string::npos) << part;
}
