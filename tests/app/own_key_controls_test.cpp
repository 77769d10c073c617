// The own keys of the whole window, off screen: the keys 配置.ini keeps, read at start (bad,
// reserved and doubled ones left off); a key taken by the capture dialog, bound, written as
// one key of the file and shown in the tooltip; the program's own keys refused; a key of
// another button moved only when the user says so; clearing; the key-state source told of each
// change. Keys pressed on a scripted keyboard play the buttons they are bound to.
#include "app/own_key_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/stop_key.h"
#include "tests/hotkeys/scripted_key_source.h"
#include "tests/support/test_base.h"
#include "ui/key_capture_dialog.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace {

using hotkeys::KeyChord;
using namespace hotkeys::modifier;

constexpr int kF5 = 116;

// [设置] 通道=1, GBK, CRLF: what must stay byte for byte.
const std::string kSettingsPart = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=1\r\n";
// [快捷键] in GBK.
const std::string kKeysSection = "[\xBF\xEC\xBD\xDD\xBC\xFC]";
std::string gbkButton(int n) { return "\xB0\xB4\xC5\xA5" + std::to_string(n); }  // 按钮<n>

// A keyboard that also keeps every list of keys it is told to watch.
class WatchingKeyboard : public hotkeys::ScriptedKeySource {
  public:
    void watchKeys(const std::vector<hotkeys::WatchedKey>& keys) override {
        watched.push_back(keys);
    }
    std::vector<std::vector<hotkeys::WatchedKey>> watched;
};

class OwnKeyControlsTest : public testsupport::Test {
  protected:
    // Starts the window's keys with `settings` (GBK bytes) as 配置.ini, or none.
    void start(const std::string* settings) {
        TearDown();  // a second start: the keys go before the window that owns them
        settingsFile_ = temporary.file("配置.ini");
        if (settings) std::ofstream(settingsFile_, std::ios::binary) << *settings;
        auto source = std::make_unique<WatchingKeyboard>();
        keyboard_ = source.get();
        hotkeys::HotkeyService::Options options;
        options.pollTimerStarter = [](int) {};
        options.threadStarter = [](const hotkeys::HotkeyAction& action, std::int32_t id) {
            action(id);
        };
        service_ = std::make_unique<hotkeys::HotkeyService>(std::move(source), options);
        hotkeys::registerFunctionKeys(*service_, [this](int button) { played_.push_back(button); });
        const std::int32_t stopId = hotkeys::registerStopKey(
            *service_, hotkeys::kDefaultStopKey, [this](std::int32_t) { played_.push_back(0); });
        window_ = std::make_unique<ui::MainWindow>();
        controls_ = std::make_unique<app::OwnKeyControls>(
            *window_, *service_, settingsFile_, stopId,
            [this](int button) { played_.push_back(button); });
        controls_->load();
    }
    void TearDown() override {
        controls_.reset();
        window_.reset();
    }

    std::string fileText() const {
        std::ifstream in(settingsFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    QString tooltipOf(int button) const {
        return window_->controls().clipButton(button)->toolTip();
    }
    // Ctrl+Shift+F5 style: the buttons that played.
    std::vector<int> press(int key, int modifiers) {
        const std::pair<int, int> held[] = {{kCtrl, 17}, {kAlt, 18}, {kShift, 16}, {kSuper, 91}};
        for (auto [bit, slot] : held)
            if (modifiers & bit) keyboard_->press(slot);
        keyboard_->press(key);
        service_->HotkeyPoller();
        keyboard_->release(key);
        for (auto [bit, slot] : held)
            if (modifiers & bit) keyboard_->release(slot);
        service_->HotkeyPoller();
        service_->HotkeyPoller();
        return std::exchange(played_, {});
    }
    // Runs the capture dialog of `button`, typing `keys` into it once it shows.
    void captureWith(int button, std::function<void(QWidget* dialog)> keys) {
        bool typed = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "快捷键对话框");
            keys(dialog);
            typed = true;
            // A dialog still open after the keys is closed here, so the test goes on.
            if (QApplication::activeModalWidget() == dialog) {
                stillOpen_ = true;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        controls_->captureKey(button);
        EXPECT_TRUE(typed);
    }
    QStringList menuOf(int button) {
        QMenu menu;
        controls_->addOwnKeyEntries(menu, button);
        QStringList texts;
        for (QAction* action : menu.actions()) texts << action->text();
        return texts;
    }

    std::string settingsFile_;
    WatchingKeyboard* keyboard_ = nullptr;
    std::unique_ptr<hotkeys::HotkeyService> service_;
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<app::OwnKeyControls> controls_;
    std::vector<int> played_;
    bool stillOpen_ = false;
};

TEST_F(OwnKeyControlsTest, StoredKeysAreBoundAndBadOnesLeftOffWithTheFileUntouched) {
    const std::string settings = kSettingsPart + kKeysSection + "\r\n" + gbkButton(54) +
                                 "=Ctrl+Shift+F5\r\n" +                  // bound
                                 gbkButton(55) + "=Ctrl+Foo\r\n" +       // no key
                                 gbkButton(56) + "=F5\r\n" +             // the program's own
                                 gbkButton(57) + "=ctrl+shift+f5\r\n" +  // 54's already
                                 gbkButton(58) + "=\r\n" +               // cleared
                                 gbkButton(59) + "=Pause\r\n" +          // the stop key
                                 gbkButton(90) + "= Alt + K \r\n" +      // bound
                                 gbkButton(91) + "=Alt+L\r\n";           // no such button
    start(&settings);
    EXPECT_EQ(controls_->keys().keys(),
              (std::map<int, KeyChord>{{54, {kF5, kCtrl | kShift}}, {90, {'K', kAlt}}}));
    EXPECT_EQ(tooltipOf(54), "快捷键：Ctrl+Shift+F5");
    EXPECT_EQ(tooltipOf(90), "快捷键：Alt+K");
    EXPECT_EQ(tooltipOf(55), "");
    EXPECT_EQ(fileText(), settings);
    EXPECT_EQ(press(kF5, kCtrl | kShift), std::vector<int>{54});
    EXPECT_EQ(press(kF5, 0), std::vector<int>{20});
    EXPECT_EQ(press('K', kAlt), std::vector<int>{90});
    EXPECT_EQ(press('L', kAlt), std::vector<int>{});
}

// A file a Linux editor saved as UTF-8 is read as such and stays UTF-8 when a key is written.
TEST_F(OwnKeyControlsTest, Utf8FileIsReadAndWrittenInUtf8) {
    const std::string settings = "[设置]\n通道=1\n[快捷键]\n按钮54=Ctrl+F7\n";
    start(&settings);
    EXPECT_EQ(controls_->keys().keys(), (std::map<int, KeyChord>{{54, {118, kCtrl}}}));
    ASSERT_TRUE(controls_->assign(60, "Alt+K"));
    EXPECT_EQ(fileText(), settings + "按钮60=Alt+K\n");
}

TEST_F(OwnKeyControlsTest, CapturedKeyIsBoundStoredShownAndWatched) {
    start(&kSettingsPart);
    EXPECT_EQ(menuOf(54), QStringList{"设置快捷键…"});
    captureWith(54, [](QWidget* dialog) {
        // Modifiers alone do not end it.
        QTest::keyClick(dialog, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(dialog, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(QApplication::activeModalWidget(), dialog);
        QTest::keyClick(dialog, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    });
    EXPECT_FALSE(stillOpen_);
    EXPECT_EQ(controls_->keys().keyOf(54), (KeyChord{kF5, kCtrl | kShift}));
    EXPECT_EQ(fileText(),
              kSettingsPart + kKeysSection + "\r\n" + gbkButton(54) + "=Ctrl+Shift+F5\r\n");
    EXPECT_EQ(tooltipOf(54), "快捷键：Ctrl+Shift+F5");
    EXPECT_EQ(menuOf(54), (QStringList{"设置快捷键…", "清除快捷键"}));
    EXPECT_EQ(press(kF5, kCtrl | kShift), std::vector<int>{54});
    EXPECT_EQ(press(kF5, kCtrl), std::vector<int>{});

    // The source was told every key, the new one with its button's caption and modifiers.
    ASSERT_FALSE(keyboard_->watched.empty());
    const auto& last = keyboard_->watched.back();
    ASSERT_EQ(last.size(), 14u);  // F1-F12, Pause, the own key
    EXPECT_EQ(last.back().virtualKey, kF5);
    EXPECT_EQ(last.back().modifiers, kCtrl | kShift);
    EXPECT_EQ(QString::fromStdString(last.back().words),
              window_->controls().clipButton(54)->text());
}

TEST_F(OwnKeyControlsTest, EscapeCancelsAndAKeyWithoutANameKeepsTheDialogOpen) {
    start(&kSettingsPart);
    captureWith(54, [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(stillOpen_);
    captureWith(54, [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_VolumeUp); });
    EXPECT_TRUE(stillOpen_) << "a key without a name ended the capture";
    EXPECT_TRUE(controls_->keys().keys().empty());
    EXPECT_EQ(fileText(), kSettingsPart);
    EXPECT_EQ(tooltipOf(54), "");
    EXPECT_TRUE(keyboard_->watched.empty());
}

TEST_F(OwnKeyControlsTest, TheProgramsOwnKeysAreRefusedWithAMessage) {
    start(&kSettingsPart);
    for (const char* key : {"F1", "F5", "F12", "Pause"}) {
        ui::setNextAnswer(ui::Answer::kYes);  // closes the warning
        EXPECT_FALSE(controls_->assign(54, key)) << key;
        EXPECT_TRUE(ui::lastBoxText().contains(key)) << ui::lastBoxText().toStdString();
        EXPECT_TRUE(ui::lastBoxText().contains("不能")) << ui::lastBoxText().toStdString();
    }
    EXPECT_TRUE(controls_->keys().keys().empty());
    EXPECT_EQ(fileText(), kSettingsPart);
    EXPECT_EQ(press(kF5, 0), std::vector<int>{20});
    EXPECT_EQ(press(19, 0), std::vector<int>{0});
    // With modifiers they are free.
    EXPECT_TRUE(controls_->assign(54, "Shift+F1"));
    EXPECT_EQ(press(112, kShift), std::vector<int>{54});
}

TEST_F(OwnKeyControlsTest, AKeyOfAnotherButtonMovesOnlyWhenTheAnswerIsYes) {
    start(&kSettingsPart);
    ASSERT_TRUE(controls_->assign(54, "Ctrl+Shift+F5"));
    const std::string oneKey = fileText();

    ui::setNextAnswer(ui::Answer::kNo);
    EXPECT_FALSE(controls_->assign(60, "Ctrl+Shift+F5"));
    EXPECT_TRUE(ui::lastBoxText().contains(window_->controls().clipButton(54)->text()));
    EXPECT_EQ(fileText(), oneKey);
    EXPECT_EQ(press(kF5, kCtrl | kShift), std::vector<int>{54});

    ui::setNextAnswer(ui::Answer::kYes);
    EXPECT_TRUE(controls_->assign(60, "Ctrl+Shift+F5"));
    EXPECT_EQ(press(kF5, kCtrl | kShift), std::vector<int>{60});
    EXPECT_FALSE(controls_->keys().keyOf(54));
    EXPECT_EQ(tooltipOf(54), "");
    EXPECT_EQ(tooltipOf(60), "快捷键：Ctrl+Shift+F5");
    EXPECT_EQ(fileText(), kSettingsPart + kKeysSection + "\r\n" + gbkButton(54) + "=\r\n" +
                              gbkButton(60) + "=Ctrl+Shift+F5\r\n");
}

TEST_F(OwnKeyControlsTest, ClearingStopsTheKeyAndWritesAnEmptyValueThatReadsAsNone) {
    start(&kSettingsPart);
    ASSERT_TRUE(controls_->assign(54, "Super+Num7"));
    EXPECT_EQ(press(0x67, kSuper), std::vector<int>{54});
    controls_->clearKey(54);
    EXPECT_EQ(press(0x67, kSuper), std::vector<int>{});
    EXPECT_EQ(menuOf(54), QStringList{"设置快捷键…"});
    EXPECT_EQ(tooltipOf(54), "");
    EXPECT_EQ(fileText(), kSettingsPart + kKeysSection + "\r\n" + gbkButton(54) + "=\r\n");
    EXPECT_EQ(keyboard_->watched.back().size(), 13u);

    // The next start reads it as no key.
    const std::string stored = fileText();
    start(&stored);
    EXPECT_TRUE(controls_->keys().keys().empty());
}

TEST(KeyTextOfEvent, ModifiersAndTheUnshiftedKey) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    };
    const Case cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+F5"},
        {Qt::Key_K, Qt::AltModifier | Qt::MetaModifier, "Alt+Super+K"},
        {Qt::Key_7, Qt::NoModifier, "7"},
        {Qt::Key_F24, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier,
         "Ctrl+Alt+Shift+Super+F24"},
        {Qt::Key_VolumeUp, Qt::ControlModifier, ""},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(app::keyTextOfEvent(event), c.text) << c.text;
    }
}

}  // namespace
