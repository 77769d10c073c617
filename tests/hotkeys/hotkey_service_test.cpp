// What a service owns: its own table, source, thread starter and poll timer, apart from any
// other service's; the source it is given is the one polled, and without one no key is down;
// its Qt poll timer runs as the source and the options say, and ends with it.

#include "hotkeys/hotkey_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

constexpr int kF1 = 112, kF2 = 113;

// Everything a service did through its seams.
struct Seen {
    std::vector<int> timerPeriods;
    std::vector<std::int32_t> starts;
};

HotkeyService::Options recordingOptions(Seen& seen) {
    HotkeyService::Options options;
    options.pollTimerStarter = [&seen](int period) { seen.timerPeriods.push_back(period); };
    options.threadStarter = [&seen](const HotkeyAction&, std::int32_t id) {
        seen.starts.push_back(id);
    };
    return options;
}

TEST(HotkeyService, TwoServicesKeepTheirOwnTablesSourcesAndStarters) {
    auto ownedA = std::make_unique<ScriptedKeySource>();
    auto ownedB = std::make_unique<ScriptedKeySource>();
    ScriptedKeySource* keyboardA = ownedA.get();
    ScriptedKeySource* keyboardB = ownedB.get();
    Seen seenA, seenB;
    HotkeyService a(std::move(ownedA), recordingOptions(seenA));
    HotkeyService b(std::move(ownedB), recordingOptions(seenB));
    EXPECT_EQ(&a.keyStateSource(), keyboardA);
    EXPECT_EQ(&b.keyStateSource(), keyboardB);

    EXPECT_EQ(a.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 20), 1000001);
    EXPECT_EQ(a.RegisterHotkey([](std::int32_t) {}, kF2, 0, 0, 0), 1000002);
    // B's first entry is the first of its own table, and starts its own timer.
    EXPECT_EQ(b.RegisterHotkey([](std::int32_t) {}, kF2, 0, 0, 0), 1000001);
    EXPECT_EQ(seenA.timerPeriods, std::vector<int>{20});
    EXPECT_EQ(seenB.timerPeriods, std::vector<int>{10});
    EXPECT_EQ(a.table().entries.size(), 2u);
    EXPECT_EQ(b.table().entries.size(), 1u);

    // F2 down on A's keyboard: A's F2 entry fires through A's starter; B sees no key.
    keyboardA->press(kF2);
    a.HotkeyPoller();
    b.HotkeyPoller();
    EXPECT_EQ(seenA.starts, std::vector<std::int32_t>{1000002});
    EXPECT_TRUE(seenB.starts.empty());
    EXPECT_FALSE(a.lastSnapshotEmpty());
    EXPECT_TRUE(b.lastSnapshotEmpty());
    EXPECT_EQ(b.table().entries[0].fired, 0);

    // Then on B's keyboard, while A's F2 stays down and does not fire again.
    keyboardB->press(kF2);
    b.HotkeyPoller();
    a.HotkeyPoller();
    EXPECT_EQ(seenB.starts, std::vector<std::int32_t>{1000001});
    EXPECT_EQ(seenA.starts, std::vector<std::int32_t>{1000002});
}

TEST(HotkeyService, WithoutASourceNoKeyIsEverDown) {
    Seen seen;
    HotkeyService service(nullptr, recordingOptions(seen));
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0), 1000001);
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, -kF1, 0, 0, 0), 1000002);
    for (int i = 0; i < 3; ++i) {
        service.HotkeyPoller();
        EXPECT_TRUE(service.lastSnapshotEmpty());
    }
    EXPECT_TRUE(seen.starts.empty());
    // It tells no change ever, so a timer polling on change rests.
    EXPECT_GE(service.keyStateSource().changeDescriptor(), 0);
}

TEST(HotkeyService, WithoutAnApplicationNoTimerStarts) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    HotkeyService service(std::make_unique<ScriptedKeySource>());
    EXPECT_EQ(service.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0), 1000001);
    EXPECT_EQ(service.pollDriver(), nullptr);
}

// A source that cannot tell its changes.
class UntoldKeySource : public KeyStateSource {
  public:
    void read(KeyStateSnapshot&) override {}
};

enum class Source { kTellsChanges, kCannotTell, kNone };

struct ModeCase {
    std::string name;
    Source source;
    std::optional<PollMode> option;
    PollMode mode;  // the timer's
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PollTimerMode : public testing::TestWithParam<ModeCase> {};

TEST_P(PollTimerMode, FollowsTheSourceAndTheOption) {
    const ModeCase& c = GetParam();
    int argc = 1;
    char name[] = "hotkey_service_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    std::unique_ptr<KeyStateSource> source;
    if (c.source == Source::kTellsChanges) source = std::make_unique<ScriptedKeySource>();
    if (c.source == Source::kCannotTell) source = std::make_unique<UntoldKeySource>();
    HotkeyService::Options options;
    options.pollMode = c.option;
    HotkeyService service(std::move(source), std::move(options));
    ASSERT_EQ(service.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0), 1000001);

    ASSERT_NE(service.pollDriver(), nullptr);
    EXPECT_EQ(service.pollDriver()->mode(), c.mode);
    auto* timer = application.findChild<QTimer*>(QStringLiteral("hotkeyTimer6661"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10);
    // The change watch is there exactly when the timer polls on change.
    EXPECT_EQ(application.findChild<QSocketNotifier*>(QStringLiteral("hotkeyChanges")) != nullptr,
              c.mode == PollMode::kOnChange);

    // Nothing is ever down: on change the first poll rests the timer, on the clock it runs on.
    QTimer::singleShot(100, &application, &QCoreApplication::quit);
    application.exec();
    if (c.mode == PollMode::kOnChange) {
        EXPECT_EQ(service.pollDriver()->polls(), 1);
        EXPECT_FALSE(timer->isActive());
    } else {
        EXPECT_GE(service.pollDriver()->polls(), 3);
        EXPECT_TRUE(timer->isActive());
    }
}

// clang-format off
const ModeCase kModeCases[] = {
    {"ChangesToldPollOnChange", Source::kTellsChanges, std::nullopt, PollMode::kOnChange},
    {"ClockForced", Source::kTellsChanges, PollMode::kClock, PollMode::kClock},
    {"OnChangeAsked", Source::kTellsChanges, PollMode::kOnChange, PollMode::kOnChange},
    {"UntoldChangesPollOnTheClock", Source::kCannotTell, std::nullopt, PollMode::kClock},
    {"OnChangeNeedsToldChanges", Source::kCannotTell, PollMode::kOnChange, PollMode::kClock},
    {"NoSourceRests", Source::kNone, std::nullopt, PollMode::kOnChange},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(HotkeyService, PollTimerMode, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return info.param.name; });

// Each service has its timer; the one that ends takes its own away and leaves the other's,
// which still polls its own source.
TEST(HotkeyService, EachServiceEndsItsOwnTimer) {
    int argc = 1;
    char name[] = "hotkey_service_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto owned = std::make_unique<ScriptedKeySource>();
    ScriptedKeySource* keyboard = owned.get();
    std::vector<std::int32_t> starts;
    HotkeyService::Options options;
    options.threadStarter = [&](const HotkeyAction&, std::int32_t id) { starts.push_back(id); };
    HotkeyService kept(std::move(owned), std::move(options));
    auto ending = std::make_unique<HotkeyService>(std::make_unique<ScriptedKeySource>());
    kept.RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0);
    ending->RegisterHotkey([](std::int32_t) {}, kF1, 0, 0, 0);
    ASSERT_EQ(application.findChildren<QTimer*>().size(), 2);
    ASSERT_EQ(application.findChildren<QObject*>(QStringLiteral("hotkeyPoll")).size(), 2);

    ending.reset();
    const auto timers = application.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    ASSERT_NE(kept.pollDriver(), nullptr);

    QTimer::singleShot(20, &application, [&] { keyboard->press(kF1); });
    QTimer::singleShot(200, &application, &QCoreApplication::quit);
    application.exec();
    EXPECT_EQ(starts, std::vector<std::int32_t>{1000001});
    EXPECT_TRUE(timers[0]->isActive()) << "F1 is held";
}

}  // namespace
}  // namespace hotkeys
