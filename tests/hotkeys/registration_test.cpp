// RegisterHotkey: which key codes it takes, the ids it gives, when it starts the poll timer,
// and the Qt timer it starts and its service takes away again.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <string>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

// One RegisterHotkey call and the id it must return, where 0 means refused; in the cases below
// every refused key code (0, 256, -256, 512, INT_MIN) has zero in its low eight bits, while 257
// and -112 are taken as entries of their own.
struct Call {
    std::int32_t keyCode;
    std::int32_t modifierMask;
    std::int32_t secondKey;
    std::int32_t periodMs;
    std::int32_t expectedId;
};

// The defaulted comparison lets EXPECT_EQ compare whole tables, and PrintTo below makes a mismatch
// readable.
struct Entry {  // what the table holds afterwards, in order
    std::int32_t id, keyCode, modifierMask, secondKey;
    int action;  // number of the call whose action it runs
    bool operator==(const Entry&) const = default;
};

// Ids are expected to start at 1000001 and rise by one for each new entry only, so a refused or
// duplicate call leaves the next id unchanged.
struct RegistrationCase {
    std::string name;
    std::vector<Call> calls;
    std::vector<Entry> table;
    std::vector<int> timerPeriods;  // one per timer started
};

// Gives each instantiated case its name in failure output instead of a byte dump of the struct.
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << e.id << ", " << e.keyCode << ", " << e.modifierMask << ", " << e.secondKey
        << ", call " << e.action << "}";
}

// Global because each action lambda captures only its call number; it is reset to -1 before each
// action runs, so an entry whose action never ran shows as -1.
int lastAction = -1;  // set by the actions below

class RegistrationTest : public testing::TestWithParam<RegistrationCase> {};

TEST_P(RegistrationTest, AddsFindsOrRefuses) {
    const RegistrationCase& c = GetParam();
    std::vector<int> periods;
    HotkeyService::Options options;
    // Records each period the service asks a poll timer for, so no Qt timer or application is
    // needed here.
    options.pollTimerStarter = [&periods](int period) { periods.push_back(period); };
    HotkeyService service(std::make_unique<ScriptedKeySource>(), std::move(options));

    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const Call& call = c.calls[i];
        // Captured by value so each stored action reports the call it came from; after a duplicate
        // the entry shows the later call's number, which is how "replaces the action" is checked.
        const int number = static_cast<int>(i);
        EXPECT_EQ(
            service.RegisterHotkey([number](std::int32_t) { lastAction = number; }, call.keyCode,
                                   call.modifierMask, call.secondKey, call.periodMs),
            call.expectedId)
            << "call " << i << " (key code " << call.keyCode << ")";
    }

    std::vector<Entry> table;
    // Runs every stored action once to learn which call's action the entry holds; fired must still
    // be 0 because the poller never ran.
    for (const HotkeyEntry& e : service.table().entries) {
        lastAction = -1;
        e.action(e.id);
        table.push_back({e.id, e.keyCode, e.modifierMask, e.secondKey, lastAction});
        EXPECT_EQ(e.fired, 0);
    }
    EXPECT_EQ(table, c.table);
    EXPECT_EQ(periods, c.timerPeriods);
}

// clang-format off
const RegistrationCase kCases[] = {
    {"SlotZeroIsRefused", {
        {0, 0, 0, 0, 0}, {256, 0, 0, 0, 0}, {-256, 0, 0, 0, 0}, {512, 0, 0, 0, 0},
        {INT_MIN, 0, 0, 0, 0}, {0, 2, 65, 20, 0},
     }, {}, {}},
    {"FirstEntryGetsTheFirstIdAndStartsTheTimerOnce", {
        {112, 0, 0, 0, 1000001}, {113, 0, 0, 0, 1000002}, {114, 0, 0, 0, 1000003},
     }, {{1000001, 112, 0, 0, 0}, {1000002, 113, 0, 0, 1}, {1000003, 114, 0, 0, 2}}, {10}},
    {"RefusalUsesUpNoIdAndStartsNoTimer", {
        {256, 0, 0, 0, 0}, {112, 0, 0, 0, 1000001}, {-512, 0, 0, 0, 0}, {113, 0, 0, 0, 1000002},
     }, {{1000001, 112, 0, 0, 1}, {1000002, 113, 0, 0, 3}}, {10}},
    {"TheFirstEntrysPeriodCountsLaterOnesDoNot", {
        {112, 0, 0, 25, 1000001}, {113, 0, 0, 40, 1000002},
     }, {{1000001, 112, 0, 0, 0}, {1000002, 113, 0, 0, 1}}, {25}},
    {"PeriodNotPositiveMeansTen", {{112, 0, 0, -5, 1000001}},
     {{1000001, 112, 0, 0, 0}}, {10}},
    {"Code257IsAnEntryBesideCode1", {{1, 0, 0, 0, 1000001}, {257, 0, 0, 0, 1000002}},
     {{1000001, 1, 0, 0, 0}, {1000002, 257, 0, 0, 1}}, {10}},
    {"MinusF1IsAnEntryBesideF1", {{112, 0, 0, 0, 1000001}, {-112, 0, 0, 0, 1000002}},
     {{1000001, 112, 0, 0, 0}, {1000002, -112, 0, 0, 1}}, {10}},
    {"DuplicateReturnsTheOldIdAndReplacesTheAction", {
        {112, 0, 0, 0, 1000001}, {113, 0, 0, 0, 1000002}, {112, 0, 0, 50, 1000001},
     }, {{1000001, 112, 0, 0, 2}, {1000002, 113, 0, 0, 1}}, {10}},
    {"MatchIsOnAllThreeRawIntegers", {
        {112, 0, 0, 0, 1000001}, {112, 2, 0, 0, 1000002}, {112, 0, 65, 0, 1000003},
        {368, 0, 0, 0, 1000004}, {112, 0, 321, 0, 1000005}, {112, 2, 0, 0, 1000002},
     }, {{1000001, 112, 0, 0, 0}, {1000002, 112, 2, 0, 5}, {1000003, 112, 0, 65, 2},
         {1000004, 368, 0, 0, 3}, {1000005, 112, 0, 321, 4}}, {10}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Registration, RegistrationTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Two queued snapshots with code 112 down stand for one held press seen on two polls; a duplicate
// registration between them must keep the entry's id, its second place in the table and its fired
// flag, so the second poll does not run the action again.
TEST(Registration, DuplicateKeepsFiredFlagAndPosition) {
    auto source = std::make_unique<ScriptedKeySource>();
    KeyStateSnapshot f1Down{};
    f1Down[112] = kKeyDown;
    source->push(f1Down);
    source->push(f1Down);
    int runs = 0;
    HotkeyService::Options options;
    // A no-op timer starter leaves the poller to be driven by hand through HotkeyPoller.
    options.pollTimerStarter = [](int) {};
    // Counts starts instead of running the action, so runs is the number of times the service
    // fired.
    options.threadStarter = [&runs](const HotkeyAction&, std::int32_t) { ++runs; };
    HotkeyService service(std::move(source), std::move(options));

    service.RegisterHotkey([](std::int32_t) {}, 113, 0, 0, 0);
    service.RegisterHotkey([](std::int32_t) {}, 112, 0, 0, 0);
    service.HotkeyPoller();
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(service.RegisterHotkey([](std::int32_t) {}, 112, 0, 0, 0), 1000002);
    EXPECT_EQ(service.table().entries[1].fired, 1);
    service.HotkeyPoller();  // still the same press
    EXPECT_EQ(runs, 1);
}

// The real timer: precise, 10 ms, on the registering thread, running the poller; it ends with
// its service.
TEST(Registration, FirstEntryStartsAPreciseTimerThatPolls) {
    // QCoreApplication keeps references to argc and argv, so both must outlive it; argv needs a
    // writable char array.
    int argc = 1;
    char name[] = "registration_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto source = std::make_unique<ScriptedKeySource>();
    KeyStateSnapshot f1Down{};
    f1Down[112] = kKeyDown;
    // The first tick reads all keys up and the second reads code 112 down, so the fire can only
    // come from the timer ticking at least twice.
    source->push(KeyStateSnapshot{});
    source->push(f1Down);
    ScriptedKeySource* script = source.get();
    std::int32_t firedId = 0;
    HotkeyService::Options options;
    // Quitting from the fire ends exec() as soon as the poller acts; the single-shot below bounds
    // the wait otherwise.
    options.threadStarter = [&firedId](const HotkeyAction&, std::int32_t id) {
        firedId = id;
        QCoreApplication::quit();
    };
    auto service = std::make_unique<HotkeyService>(std::move(source), std::move(options));

    ASSERT_EQ(service->RegisterHotkey([](std::int32_t) {}, 112, 0, 0, 0), 1000001);
    service->RegisterHotkey([](std::int32_t) {}, 113, 0, 0, 0);
    // Two registrations must still leave exactly one timer anywhere under the application, since
    // findChildren searches recursively.
    const auto timers = application.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timers[0]->interval(), 10);
    EXPECT_TRUE(timers[0]->isActive());

    QTimer::singleShot(5000, &application, &QCoreApplication::quit);  // gives up
    application.exec();
    // The second tick saw F1.
    EXPECT_EQ(firedId, 1000001);
    // Zero pending means the poller consumed both queued snapshots before firing.
    EXPECT_EQ(script->pending(), 0u);

    // Destroying the service must also remove its timer and the object named "hotkeyPoll" from the
    // application's children.
    service.reset();
    EXPECT_TRUE(application.findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(application.findChild<QObject*>(QStringLiteral("hotkeyPoll")), nullptr);
}

}  // namespace
}  // namespace hotkeys
