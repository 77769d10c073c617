// The whole hotkey path in one process: the X11 source read by the poller on the real 10 ms
// Qt timer, keys pressed through XTest at known points between ticks (polled on the clock),
// and polled on change through the X connection's descriptor.

// Qt and gtest before Xlib, whose macros (None, Bool, Status ...) would break them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "hotkeys/x11_key_source.h"

namespace hotkeys {
namespace {

// Reads through the X11 source and, right after chosen reads, acts on the keyboard: the
// action is over long before the next tick.
class ScriptedKeyboard : public KeyStateSource {
  public:
    ScriptedKeyboard(std::unique_ptr<X11KeySource> source,
                     std::map<int, std::function<void()>> afterRead)
        : source_(std::move(source)), afterRead_(std::move(afterRead)) {}
    void read(KeyStateSnapshot& snapshot) override {
        source_->read(snapshot);
        ++reads_;
        if (auto step = afterRead_.find(reads_); step != afterRead_.end()) step->second();
    }
    int reads() const { return reads_; }
    int changeDescriptor() const override { return source_->changeDescriptor(); }

  private:
    std::unique_ptr<X11KeySource> source_;
    std::map<int, std::function<void()>> afterRead_;
    int reads_ = 0;
};

TEST(HotkeysOverX11, TapBetweenTwoTicksFiresBothSignsAndAHoldThePositive) {
    int argc = 1;
    char name[] = "x11_poller_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    const KeyCode f1 = XKeysymToKeycode(keyboard, XK_F1);
    auto key = [&](bool down) {
        XTestFakeKeyEvent(keyboard, f1, down, CurrentTime);
        XSync(keyboard, False);
    };

    std::string why;
    auto x11 = X11KeySource::open(nullptr, &why);
    ASSERT_TRUE(x11) << why;
    std::vector<std::pair<int, std::int32_t>> starts;  // read count, id
    ScriptedKeyboard* script = nullptr;
    auto source = std::make_unique<ScriptedKeyboard>(
        std::move(x11), std::map<int, std::function<void()>>{
                            {3,
                             [&] {  // a 2 ms tap
                                 XTestFakeKeyEvent(keyboard, f1, True, CurrentTime);
                                 XFlush(keyboard);
                                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 key(false);
                             }},
                            {10, [&] { key(true); }},   // held ...
                            {16, [&] { key(false); }},  // ... for six ticks
                            {22, [] { QCoreApplication::quit(); }},
                        });
    script = source.get();
    HotkeyService::Options options;
    options.threadStarter = [&](const HotkeyAction&, std::int32_t id) {
        starts.emplace_back(script->reads(), id);
    };
    // Reads at known ticks: the clock, whether or not a key moves.
    options.pollMode = PollMode::kClock;
    HotkeyService service(std::move(source), std::move(options));
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, 112, 0, 0, 0), 1000001);
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, -112, 0, 0, 0), 1000002);
    ASSERT_NE(service.pollDriver(), nullptr);
    ASSERT_EQ(service.pollDriver()->mode(), PollMode::kClock);

    QTimer::singleShot(5000, &application, &QCoreApplication::quit);  // gives up
    application.exec();

    EXPECT_EQ(script->reads(), 22);
    // The tap, seen at the next read as pressed and up, fires F1 once and -F1 too.
    const std::vector<std::pair<int, std::int32_t>> expected{
        {4, 1000001}, {4, 1000002}, {11, 1000001}};
    EXPECT_EQ(starts, expected);

    for (QTimer* timer : application.findChildren<QTimer*>()) delete timer;
    XCloseDisplay(keyboard);
}

// On change: idle, the X source is not read at all; a press is read as soon as the server
// sends it; a held key is read every period; after the release the reads stop again.
TEST(HotkeysOverX11, OnChangeReadsOnlyWhenTheKeyboardMoves) {
    int argc = 1;
    char name[] = "x11_poller_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    const KeyCode f5 = XKeysymToKeycode(keyboard, XK_F5);
    auto key = [&](bool down) {
        XTestFakeKeyEvent(keyboard, f5, down, CurrentTime);
        XSync(keyboard, False);
    };
    std::string why;
    auto x11 = X11KeySource::open(nullptr, &why);
    ASSERT_TRUE(x11) << why;
    auto source =
        std::make_unique<ScriptedKeyboard>(std::move(x11), std::map<int, std::function<void()>>{});
    ScriptedKeyboard* reads = source.get();
    std::vector<std::int32_t> starts;
    HotkeyService::Options options;
    options.threadStarter = [&](const HotkeyAction&, std::int32_t id) { starts.push_back(id); };
    HotkeyService service(std::move(source), std::move(options));
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, 116, 0, 0, 0), 1000001);
    ASSERT_NE(service.pollDriver(), nullptr);
    ASSERT_EQ(service.pollDriver()->mode(), PollMode::kOnChange);
    auto runFor = [&](int ms) {
        QTimer::singleShot(ms, &application, &QCoreApplication::quit);
        application.exec();
    };

    runFor(150);
    const int idleReads = reads->reads();
    runFor(300);
    EXPECT_EQ(reads->reads(), idleReads) << "read while no key moved";

    QTimer::singleShot(20, &application, [&] { key(true); });
    runFor(60);
    EXPECT_EQ(starts, std::vector<std::int32_t>{1000001});
    const int pressReads = reads->reads();
    runFor(200);
    EXPECT_GE(reads->reads() - pressReads, 5) << "a held key is read every period";
    QTimer::singleShot(0, &application, [&] { key(false); });
    runFor(100);
    const int releasedReads = reads->reads();
    runFor(300);
    EXPECT_EQ(reads->reads(), releasedReads) << "read on after the release";
    EXPECT_EQ(starts, std::vector<std::int32_t>{1000001});

    XCloseDisplay(keyboard);
}

}  // namespace
}  // namespace hotkeys
