// The running copy's side of remote control, on the real window: each request reaches the
// control it names, and a request the command line would never send (a bad number, an extra
// word) is answered with an error and touches nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <map>
#include <optional>

#include "app/remote_control.h"
#include "app/single_instance.h"
#include "tests/support/test_base.h"
#include "ui/main_window.h"
#include "ui/tray.h"

namespace {

// Fixture: a SingleInstance in the test's temporary directory with the remote commands wired to a
// real window, a click counter on each control a request can name, and the volume slider held at
// 50 as the value refused requests must leave.
class RemoteCommands : public testsupport::Test {
  protected:
    void SetUp() override {
        instance = std::make_unique<app::SingleInstance>(temporary.path);
        // Every test here answers requests as the first copy; if the instance came up in another
        // role, this stops the fixture.
        ASSERT_EQ(instance->role(), app::SingleInstance::Role::First);
        app::addRemoteCommands(*instance, window);
        for (const char* name : {"按钮1", "按钮3", "按钮54", "按钮90", "超级按钮1"}) {
            auto* button = window.control<QAbstractButton>(name);
            ASSERT_NE(button, nullptr) << name;
            // Counts go by name through operator[], so a name never clicked has no entry until a
            // test reads it, and then reads as 0.
            QObject::connect(button, &QAbstractButton::clicked, [this, name] { ++clicks[name]; });
        }
        slider = window.control<QSlider>("滑块条1");
        ASSERT_NE(slider, nullptr);
        // The baseline that BadRequestsAreRefusedAndTouchNothing checks is still there after every
        // refused request.
        slider->setValue(50);
    }
    ui::MainWindow window;
    std::unique_ptr<app::SingleInstance> instance;
    std::map<std::string, int> clicks;
    QSlider* slider = nullptr;
};

}  // namespace

TEST_F(RemoteCommands, EachReachesItsControl) {
    EXPECT_EQ(instance->answer("play 54"), "ok");
    EXPECT_EQ(instance->answer("play 1"), "ok");
    EXPECT_EQ(instance->answer("play 90"), "ok");
    // A repeated request is not merged with the one before: each click is counted, so 按钮54 ends at
    // 2.
    EXPECT_EQ(instance->answer("play 54"), "ok");
    EXPECT_EQ(clicks["按钮54"], 2);
    EXPECT_EQ(clicks["按钮1"], 1);
    EXPECT_EQ(clicks["按钮90"], 1);
    EXPECT_EQ(clicks["按钮3"], 0);
    EXPECT_EQ(instance->answer("stop"), "ok");
    EXPECT_EQ(clicks["超级按钮1"], 1);

    int moved = 0;
    // Counting valueChanged shows that the request moves the slider so its own handlers run once,
    // not just its stored value.
    QObject::connect(slider, &QSlider::valueChanged, [&](int) { ++moved; });
    EXPECT_EQ(instance->answer("volume 10"), "ok");
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(moved, 1) << "the slider's own handler must run";
    EXPECT_EQ(instance->answer("volume 1"), "ok");
    EXPECT_EQ(slider->value(), 1);

    EXPECT_EQ(instance->answer("show"), "ok");
    EXPECT_TRUE(window.isVisible());
    // Each toggle flips visibility, so two of them return the window to shown.
    EXPECT_EQ(instance->answer("toggle-window"), "ok");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(instance->answer("toggle-window"), "ok");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(RemoteCommands, BadRequestsAreRefusedAndTouchNothing) {
    // Each row breaks one rule: a number out of range, a sign, a leading zero, a decimal point, a
    // doubled or trailing space, an extra word, a wrong case, or a missing argument.
    const char* rows[] = {
        "play",    "play 0",   "play 91",   "play x",    "play 5 6",         "play -1",
        "play 05", "play 3.0", "play  3",   "play 3 ",   "play 99999999999", "stop now",
        "volume",  "volume 0", "volume 51", "volume 2x", "toggle-window 1",  "PLAY 3",
        "show x",  "show 1"};
    for (const char* request : rows) {
        const std::string reply = instance->answer(request);
        // rfind with position 0 only matches at the start, so this checks that the reply begins
        // with "error ".
        EXPECT_EQ(reply.rfind("error ", 0), 0u) << request << " -> " << reply;
    }
    // Any entry in the map was inserted by a click, so any entry here fails with its count.
    for (const auto& [name, count] : clicks) EXPECT_EQ(count, 0) << name;
    EXPECT_EQ(slider->value(), 50);
}

TEST(RemoteNumbers, OnlyPlainNumbersInRange) {
    struct Row {
        const char* text;
        int low, high;
        std::optional<int> value;
    };
    // 4294967350 is 2^32 + 54, so it is refused even though its low 32 bits would be 54. "٣" is a
    // non-ASCII digit. The last row shows that 0 is accepted when the low bound is 0.
    const Row rows[] = {
        {"1", 1, 90, 1},           {"90", 1, 90, 90}, {"54", 1, 90, 54},   {"0", 1, 90, {}},
        {"91", 1, 90, {}},         {"", 1, 90, {}},   {"+5", 1, 90, {}},   {"-5", 1, 90, {}},
        {" 5", 1, 90, {}},         {"5 ", 1, 90, {}}, {"0x10", 1, 90, {}}, {"007", 1, 90, {}},
        {"4294967350", 1, 90, {}}, {"٣", 1, 90, {}},  {"0", 0, 5, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(launcher::parseBoundedNumber(row.text, row.low, row.high), row.value) << row.text;
}
