// The poller against scripted key states: which entries start a thread at which tick, in
// which order, and what their `fired` flags are afterwards. Every case runs twice: polled at
// every tick, and polled on change (at once when the key state changes, then at every tick
// only while the last snapshot held anything).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "hotkeys/poll_driver.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

constexpr std::int16_t D = kKeyDown;              // down now
constexpr std::int16_t P = kKeyPressedSinceRead;  // up, pressed since the previous read
constexpr std::int16_t DP = kKeyDown | kKeyPressedSinceRead;

constexpr int kF1 = 112, kF2 = 113, kF5 = 116, kShift = 16, kCtrl = 17, kAlt = 18, kLWin = 91,
              kRWin = 92, kA = 65;
constexpr std::int32_t kFirst = 1000001, kSecond = 1000002;

struct Registration {
    std::int32_t keyCode;
    std::int32_t modifierMask = 0;
    std::int32_t secondKey = 0;
};

struct Tick {
    std::vector<std::pair<int, std::int16_t>> keys;  // slot, state; every other slot 0
    std::vector<std::int32_t> starts;                // ids whose threads start, in order
    std::vector<std::int32_t> fired;                 // every entry's flag afterwards
};

struct PollerCase {
    std::string name;
    std::vector<Registration> entries;
    std::vector<Tick> ticks;
};

void PrintTo(const PollerCase& c, std::ostream* os) { *os << c.name; }

using PollerParam = std::tuple<PollerCase, PollMode>;

// Threads started by the poller, in start order, and the actions as they ran.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int32_t> starts;
    std::vector<std::pair<std::int32_t, std::thread::id>> runs;
};

std::shared_ptr<Log> g_log;

class PollerTest : public testing::TestWithParam<PollerParam> {
  protected:
    void SetUp() override {
        auto source = std::make_unique<ScriptedKeySource>();
        source_ = source.get();
        g_log = std::make_shared<Log>();
        HotkeyService::Options options;
        options.pollTimerStarter = [](int) {};
        options.threadStarter = [log = g_log](const HotkeyAction& action, std::int32_t id) {
            {
                std::lock_guard lock(log->mutex);
                log->starts.push_back(id);
            }
            startDetachedThread(action, id);
        };
        service_ = std::make_unique<HotkeyService>(std::move(source), std::move(options));
    }

    std::unique_ptr<HotkeyService> service_;
    ScriptedKeySource* source_ = nullptr;
};

TEST_P(PollerTest, FiresAsScripted) {
    const auto& [c, mode] = GetParam();
    for (const Registration& r : c.entries) {
        // The action only notes that it ran, with which id and on which thread.
        service_->RegisterHotkey(
            [log = g_log](std::int32_t id) {
                std::lock_guard lock(log->mutex);
                log->runs.emplace_back(id, std::this_thread::get_id());
                log->changed.notify_all();
            },
            r.keyCode, r.modifierMask, r.secondKey, 0);
    }
    ASSERT_EQ(service_->table().entries.size(), c.entries.size());

    // One tick is one period of the timer. On the clock the tick's snapshot is queued and
    // read as it stands. On change the keyboard is set to the tick's states, so the source
    // reports a change only where a real one would, and the tick polls at most once: at once
    // when a change was reported, else by the timer if it still runs.
    bool timerRunning = false;
    PollDriver driver(mode, {[&] { timerRunning = true; }, [&] { timerRunning = false; }},
                      *service_);
    driver.begin();
    std::vector<std::int32_t> allStarts;
    for (std::size_t t = 0; t < c.ticks.size(); ++t) {
        const Tick& tick = c.ticks[t];
        KeyStateSnapshot snapshot{};
        for (auto [slot, state] : tick.keys) snapshot[slot] = state;
        if (mode == PollMode::kClock) {
            source_->push(snapshot);
            driver.onTick();
        } else {
            for (int slot = 1; slot < 256; ++slot) source_->set(slot, snapshot[slot]);
            if (source_->changeWaiting())
                driver.onChange();
            else if (timerRunning)
                driver.onTick();
        }

        const std::size_t before = allStarts.size();
        {
            std::lock_guard lock(g_log->mutex);
            allStarts = g_log->starts;
        }
        std::vector<std::int32_t> started(allStarts.begin() + before, allStarts.end());
        EXPECT_EQ(started, tick.starts) << "tick " << t;
        std::vector<std::int32_t> fired;
        for (const HotkeyEntry& e : service_->table().entries) fired.push_back(e.fired);
        EXPECT_EQ(fired, tick.fired) << "tick " << t;
    }
    EXPECT_FALSE(source_->changeWaiting());
    EXPECT_EQ(source_->pending(), 0u);

    // Every started thread runs its entry's action with the entry's id, off this thread.
    std::unique_lock lock(g_log->mutex);
    ASSERT_TRUE(g_log->changed.wait_for(lock, std::chrono::seconds(5),
                                        [&] { return g_log->runs.size() == allStarts.size(); }))
        << g_log->runs.size() << " of " << allStarts.size() << " actions ran";
    std::vector<std::int32_t> ran;
    for (auto [id, thread] : g_log->runs) {
        ran.push_back(id);
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    std::sort(ran.begin(), ran.end());
    std::sort(allStarts.begin(), allStarts.end());
    EXPECT_EQ(ran, allStarts);
}

// clang-format off
const PollerCase kCases[] = {
    {"HeldF1FiresOnceAndAgainOnlyAfterRelease", {{kF1}}, {
        {{{kF1, DP}}, {kFirst}, {1}},
        {{{kF1, D}}, {}, {1}},
        {{{kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kF1, DP}}, {kFirst}, {1}},
    }},
    {"CtrlThenF1FiresNothingNorWhenCtrlIsReleasedFirst", {{kF1}}, {
        {{{kCtrl, D}}, {}, {0}},
        {{{kCtrl, D}, {kF1, D}}, {}, {1}},  // used up by the failed modifier test
        {{{kF1, D}}, {}, {1}},
        {{{kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kF1, DP}}, {kFirst}, {1}},
    }},
    {"F1ThenCtrlFiresOnce", {{kF1}}, {
        {{{kF1, DP}}, {kFirst}, {1}},
        {{{kF1, D}, {kCtrl, D}}, {}, {1}},
        {{{kF1, D}}, {}, {1}},
    }},
    {"RightWindowsKeyDoesNotBlockLeftOneDoes", {{kF1}}, {
        {{{kRWin, D}, {kF1, D}}, {kFirst}, {1}},
        {{}, {}, {0}},
        {{{kLWin, D}, {kF1, D}}, {}, {1}},
    }},
    {"EachModifierAloneBlocks", {{kF1}}, {
        {{{kAlt, D}, {kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kShift, D}, {kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kShift, P}, {kF1, D}}, {kFirst}, {1}},  // only "down now" counts for modifiers
    }},
    {"HeldMaskMustEqualExactly", {{kF1, 2 + 4}}, {
        {{{kCtrl, D}, {kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kCtrl, D}, {kShift, D}, {kAlt, D}, {kF1, D}}, {}, {1}},
        {{}, {}, {0}},
        {{{kCtrl, D}, {kShift, D}, {kRWin, D}, {kF1, D}}, {kFirst}, {1}},
    }},
    {"F1AndF2InOneTickStartInTableOrder", {{kF1}, {kF2}}, {
        {{{kF2, DP}, {kF1, DP}}, {kFirst, kSecond}, {1, 1}},
    }},
    {"TableOrderNotKeyOrder", {{kF2}, {kF1}}, {
        {{{kF1, DP}, {kF2, DP}}, {kFirst, kSecond}, {1, 1}},
    }},
    // A short tap (pressed and released between two reads) counts as down for positive
    // codes, once, and fires negative codes as it always did.
    {"TapSeenOnlyAsLowBitFiresBothSignsOnce", {{kF1}, {-kF1}}, {
        {{{kF1, DP}}, {kFirst}, {1, 0}},
        {{{kF1, P}}, {kSecond}, {1, 1}},    // the press that was down already: used up
        {{}, {}, {0, 0}},
        {{{kF1, P}}, {kFirst, kSecond}, {1, 1}},
        {{{kF1, P}}, {}, {1, 1}},           // a second tap right after the first: no repeat
        {{{kF1, DP}}, {}, {1, 0}},          // nor a press right after it
        {{}, {}, {0, 0}},
        {{{kF1, P}}, {kFirst, kSecond}, {1, 1}},
    }},
    {"TapMeetsTheModifierTest", {{kF1}, {kF1, 2}}, {
        {{{kCtrl, D}, {kF1, P}}, {kSecond}, {1, 1}},
        {{{kCtrl, D}}, {}, {0, 0}},
        {{{kCtrl, P}, {kF1, P}}, {kFirst}, {1, 1}},  // only a modifier down now counts
    }},
    {"NegativeCodeChecksModifiersToo", {{-kF1, 2}}, {
        {{{kF1, P}}, {}, {1}},
        {{{kCtrl, D}, {kF1, P}}, {}, {1}},
        {{{kCtrl, D}}, {}, {0}},
        {{{kCtrl, D}, {kF1, P}}, {kFirst}, {1}},
    }},
    {"SecondKeyMustBeDownAndAFailedTestUsesThePressUp", {{kF1, 0, kA}}, {
        {{{kF1, DP}}, {}, {1}},
        {{{kF1, D}, {kA, DP}}, {}, {1}},
        {{}, {}, {0}},
        {{{kA, P}, {kF1, DP}}, {}, {1}},
        {{}, {}, {0}},
        {{{kA, D}, {kF1, DP}}, {kFirst}, {1}},
    }},
    {"KeyCodesActOnTheirSlot", {{kF1 + 256}, {kF2, 0, -(kA + 512)}}, {
        {{{kF1, DP}, {kF2, DP}, {kA, D}}, {kFirst, kSecond}, {1, 1}},
    }},
    // A user's own key beside the F-key it shares: each fires with its exact modifiers only.
    {"OwnCtrlShiftF5BesideF5", {{kF5}, {kF5, 2 + 4}}, {
        {{{kF5, DP}}, {kFirst}, {1, 1}},
        {{}, {}, {0, 0}},
        {{{kCtrl, D}, {kShift, D}, {kF5, DP}}, {kSecond}, {1, 1}},
        {{{kCtrl, D}, {kShift, D}, {kF5, D}}, {}, {1, 1}},  // held: once
        {{{kCtrl, D}, {kShift, D}}, {}, {0, 0}},
        {{{kCtrl, D}, {kShift, D}, {kF5, P}}, {kSecond}, {1, 1}},  // a short tap
        {{{kCtrl, D}, {kF5, DP}}, {}, {1, 1}},
        {{}, {}, {0, 0}},
        {{{kCtrl, D}, {kShift, D}, {kAlt, D}, {kF5, DP}}, {}, {1, 1}},
        {{}, {}, {0, 0}},
        {{{kShift, D}, {kF5, DP}}, {}, {1, 1}},
    }},
    {"OwnKeysOfOneKeyWithOtherModifiersAreApart", {{kA, 2}, {kA, 1 + 8}, {kA, 4}}, {
        {{{kAlt, D}, {kLWin, D}, {kA, DP}}, {kSecond}, {1, 1, 1}},
        {{}, {}, {0, 0, 0}},
        {{{kShift, D}, {kA, DP}}, {kFirst + 2}, {1, 1, 1}},
        {{}, {}, {0, 0, 0}},
        {{{kCtrl, D}, {kA, DP}}, {kFirst}, {1, 1, 1}},
        {{{kA, DP}}, {}, {1, 1, 1}},
    }},
    // Slot 0 is no key: such a second key is never down, so the entry never fires.
    {"SecondKeyOfSlotZeroIsNeverDown", {{kF1, 0, 256}}, {
        {{{kF1, DP}}, {}, {1}},
        {{}, {}, {0}},
        {{{kF1, DP}}, {}, {1}},
    }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Poller, PollerTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(PollMode::kClock, PollMode::kOnChange)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == PollMode::kClock ? "_OnTheClock"
                                                                                 : "_OnChange");
                         });

}  // namespace
}  // namespace hotkeys
