// When the poller runs: the driver's rules stepped by hand, then the Qt poll timer and its
// change watch on a real event loop with the scripted keyboard.

#include "hotkeys/poll_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

constexpr int kF1 = 112;

class PollDriverTest : public testing::Test {
  protected:
    void SetUp() override {
        auto source = std::make_unique<ScriptedKeySource>();
        keyboard = source.get();
        HotkeyService::Options options;
        options.pollTimerStarter = [](int) {};
        options.threadStarter = [this](const HotkeyAction&, std::int32_t id) {
            starts.push_back(id);
        };
        service = std::make_unique<HotkeyService>(std::move(source), std::move(options));
        service->RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0);
    }
    PollDriver::Timer timer() {
        return {[this] { timerLog += "start "; }, [this] { timerLog += "stop "; }};
    }

    std::unique_ptr<HotkeyService> service;
    ScriptedKeySource* keyboard = nullptr;
    std::vector<std::int32_t> starts;
    std::string timerLog;
};

TEST_F(PollDriverTest, OnTheClockEveryTickPollsAndTheTimerNeverStops) {
    PollDriver driver(PollMode::kClock, timer(), *service);
    driver.begin();
    for (int i = 0; i < 5; ++i) driver.onTick();
    keyboard->press(kF1);
    driver.onChange();  // the next tick sees it
    EXPECT_TRUE(starts.empty());
    driver.onTick();
    EXPECT_EQ(starts, std::vector<std::int32_t>{1000001});
    EXPECT_EQ(driver.polls(), 6);
    EXPECT_EQ(timerLog, "start ");
    EXPECT_TRUE(driver.timerRunning());
}

TEST_F(PollDriverTest, OnChangeTheTimerRunsOnlyWhileTheSnapshotHoldsSomething) {
    PollDriver driver(PollMode::kOnChange, timer(), *service);
    driver.begin();
    EXPECT_EQ(timerLog, "start ");
    driver.onTick();  // nothing down at start: the timer rests
    EXPECT_EQ(timerLog, "start stop ");
    EXPECT_FALSE(driver.timerRunning());
    driver.onTick();  // a tick queued before it stopped polls nothing
    EXPECT_EQ(driver.polls(), 1);

    keyboard->press(kF1);
    driver.onChange();  // at once, and the timer starts over from this poll
    EXPECT_EQ(starts, std::vector<std::int32_t>{1000001});
    EXPECT_EQ(timerLog, "start stop start ");
    for (int i = 0; i < 3; ++i) driver.onTick();  // held: polled every tick, fired once
    EXPECT_EQ(driver.polls(), 5);
    EXPECT_TRUE(driver.timerRunning());

    keyboard->release(kF1);
    driver.onChange();  // sees it up: the flag is cleared, and the timer rests
    EXPECT_EQ(service->table().entries[0].fired, 0);
    EXPECT_EQ(timerLog, "start stop start start stop ");
    EXPECT_EQ(driver.polls(), 6);

    keyboard->press(kF1);  // a tap between two polls: one poll, one fire, then one more poll
    keyboard->release(kF1);
    driver.onChange();
    EXPECT_TRUE(driver.timerRunning());
    driver.onTick();
    EXPECT_FALSE(driver.timerRunning());
    EXPECT_EQ(starts, (std::vector<std::int32_t>{1000001, 1000001}));
}

// The Qt side: the first registration starts the precise 10 ms timer and the watch on the
// source's change descriptor; the timer rests while no key is down, a change polls at once.
TEST(PollTimer, RestsWhileIdleAndPollsAtOnceOnAChange) {
    int argc = 1;
    char name[] = "poll_driver_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto source = std::make_unique<ScriptedKeySource>();
    ScriptedKeySource* keyboard = source.get();
    std::vector<std::int32_t> fires;
    HotkeyService::Options options;
    options.threadStarter = [&](const HotkeyAction&, std::int32_t id) { fires.push_back(id); };
    HotkeyService service(std::move(source), std::move(options));
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0), 1000001);

    auto* timer = application.findChild<QTimer*>(QStringLiteral("hotkeyTimer6661"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_TRUE(timer->isActive());
    ASSERT_NE(application.findChild<QSocketNotifier*>(QStringLiteral("hotkeyChanges")), nullptr);
    const PollDriver* driver = service.pollDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->mode(), PollMode::kOnChange);

    auto runFor = [&](int ms) {
        QTimer::singleShot(ms, &application, &QCoreApplication::quit);
        application.exec();
    };
    runFor(100);
    EXPECT_FALSE(timer->isActive()) << "no key is down, yet the timer runs";
    const long idlePolls = driver->polls();
    EXPECT_EQ(idlePolls, 1);
    runFor(200);
    EXPECT_EQ(driver->polls(), idlePolls);

    // Pressed from the loop while the timer rests: only the change can poll.
    bool restingAtPress = false;
    QTimer::singleShot(50, &application, [&] {
        restingAtPress = !timer->isActive();
        keyboard->press(kF1);
    });
    runFor(200);
    EXPECT_TRUE(restingAtPress);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0], 1000001);
    // Held: the timer polls every period.
    EXPECT_TRUE(timer->isActive());
    const long heldPolls = driver->polls();
    runFor(200);
    EXPECT_GE(driver->polls() - heldPolls, 5);
    EXPECT_EQ(fires.size(), 1u) << "a held key fired again";

    keyboard->release(kF1);
    runFor(100);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(service.table().entries[0].fired, 0);
}

}  // namespace
}  // namespace hotkeys
