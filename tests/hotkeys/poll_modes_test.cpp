// Polling on change fires exactly what polling on the clock fires: thousands of seeded random
// key sequences (presses, releases, holds, repeats, taps, modifiers and a second key) played
// through the scripted keyboard, once polled at every tick and once polled on change.
//
// The event model: time runs in ticks of one timer period. Each tick's key events arrive as
// one batch before the tick's poll time, so both modes see a batch whole, never half of it:
// on the clock the tick polls; on change the batch's reported change polls at once (and starts
// the timer over), or else the timer polls if it still runs. So each tick has at most one poll
// in either mode, and the two can differ only in ticks that on change are not polled at all;
// the claim is that those polls would have changed nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "hotkeys/poll_driver.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

constexpr int kF1 = 112, kF2 = 113, kPause = 19, kA = 65, kShift = 16, kCtrl = 17, kAlt = 18,
              kLWin = 91, kRWin = 92;

// The keys the sequences use, the entry keys more often than the others.
constexpr std::array kKeys = {kF1,    kF1,   kF1,   kF2,  kF2,   kPause, kA,
                              kShift, kCtrl, kCtrl, kAlt, kLWin, kRWin};

struct Registration {
    std::int32_t keyCode, modifierMask, secondKey;
};
// F1 to F12 as the program has them, with the stop key, a few with modifiers, a second key
// and a negative code.
constexpr Registration kEntries[] = {
    {kF1, 0, 0},  {kF2, 0, 0},  {kPause, 0, 0}, {kF1, 2, 0},     {kF2, 4 + 2, 0},
    {-kF1, 0, 0}, {kF2, 0, kA}, {kA, 8, 0},     {-kPause, 2, 0},
};

enum class Event { kPress, kRelease };
using Batch = std::vector<std::pair<Event, int>>;

// A random sequence of batches, one per tick. Many ticks are empty, so keys stay held for a
// while; now and then every key is let go for a rest of idle ticks; it ends with every key up
// and a few empty ticks.
std::vector<Batch> randomSequence(std::mt19937& random) {
    std::uniform_int_distribution<int> length(10, 120), percent(0, 99), eventCount(1, 4),
        rest(1, 15);
    std::uniform_int_distribution<std::size_t> pick(0, kKeys.size() - 1);
    const int total = length(random);
    std::vector<Batch> ticks;
    std::array<bool, 256> down{};
    auto allUp = [&] {
        Batch batch;
        for (int key = 1; key < 256; ++key)
            if (down[key]) batch.push_back({Event::kRelease, key});
        down = {};
        return batch;
    };
    while (static_cast<int>(ticks.size()) < total) {
        Batch& batch = ticks.emplace_back();
        const int what = percent(random);
        if (what < 50) continue;  // nothing happens
        if (what < 55) {          // a rest
            batch = allUp();
            ticks.resize(ticks.size() + rest(random));
            continue;
        }
        for (int n = eventCount(random); n > 0; --n) {
            const int key = kKeys[pick(random)];
            const int kind = percent(random);
            if (kind < 30) {  // a press; a repeat when already down
                batch.push_back({Event::kPress, key});
            } else if (kind < 55) {
                batch.push_back({Event::kRelease, key});
            } else if (kind < 85) {  // a tap within the tick
                batch.push_back({Event::kPress, key});
                batch.push_back({Event::kRelease, key});
            } else {  // let go and press again within the tick
                batch.push_back({Event::kRelease, key});
                batch.push_back({Event::kPress, key});
            }
            down[key] = batch.back().first == Event::kPress;
        }
    }
    ticks.push_back(allUp());
    ticks.resize(ticks.size() + 3);
    return ticks;
}

struct Outcome {
    std::vector<std::pair<std::size_t, std::int32_t>> starts;  // tick, id
    std::vector<std::vector<std::int32_t>> fired;              // every flag after each tick
    long polls = 0;
};

Outcome play(const std::vector<Batch>& ticks, PollMode mode) {
    auto owned = std::make_unique<ScriptedKeySource>();
    ScriptedKeySource& keyboard = *owned;
    Outcome outcome;
    std::size_t tick = 0;
    HotkeyService::Options options;
    options.pollTimerStarter = [](int) {};
    options.threadStarter = [&](const HotkeyAction&, std::int32_t id) {
        outcome.starts.emplace_back(tick, id);
    };
    HotkeyService service(std::move(owned), std::move(options));
    for (const Registration& r : kEntries)
        service.RegisterHotkey([](std::int32_t) {}, r.keyCode, r.modifierMask, r.secondKey, 0);

    bool timerRunning = false;
    PollDriver driver(mode, {[&] { timerRunning = true; }, [&] { timerRunning = false; }}, service);
    driver.begin();
    for (; tick < ticks.size(); ++tick) {
        for (auto [event, key] : ticks[tick]) {
            if (event == Event::kPress)
                keyboard.press(key);
            else
                keyboard.release(key);
        }
        if (mode == PollMode::kClock)
            driver.onTick();
        else if (keyboard.changeWaiting())
            driver.onChange();
        else if (timerRunning)
            driver.onTick();
        std::vector<std::int32_t> flags;
        for (const HotkeyEntry& entry : service.table().entries) flags.push_back(entry.fired);
        outcome.fired.push_back(std::move(flags));
    }
    outcome.polls = driver.polls();
    return outcome;
}

std::string describe(const std::vector<Batch>& ticks) {
    std::ostringstream out;
    for (std::size_t t = 0; t < ticks.size(); ++t) {
        if (ticks[t].empty()) continue;
        out << "tick " << t << ":";
        for (auto [event, key] : ticks[t]) out << (event == Event::kPress ? " +" : " -") << key;
        out << "\n";
    }
    return out.str();
}

TEST(PollModes, OnChangeFiresExactlyWhatTheClockFires) {
    constexpr int kSequences = 3000;
    long clockPolls = 0, changePolls = 0, starts = 0;
    for (int seed = 1; seed <= kSequences; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const std::vector<Batch> ticks = randomSequence(random);
        const Outcome clock = play(ticks, PollMode::kClock);
        const Outcome change = play(ticks, PollMode::kOnChange);
        ASSERT_EQ(change.starts, clock.starts) << "seed " << seed << "\n" << describe(ticks);
        ASSERT_EQ(change.fired, clock.fired) << "seed " << seed << "\n" << describe(ticks);
        EXPECT_EQ(clock.polls, static_cast<long>(ticks.size()));
        clockPolls += clock.polls;
        changePolls += change.polls;
        starts += static_cast<long>(clock.starts.size());
    }
    // The sequences fire plenty, and polling on change skips a good share of the ticks.
    EXPECT_GT(starts, kSequences);
    EXPECT_LT(changePolls, clockPolls * 9 / 10);
    std::printf("%d sequences: %ld starts; %ld polls on the clock, %ld on change\n", kSequences,
                starts, clockPolls, changePolls);
}

}  // namespace
}  // namespace hotkeys
