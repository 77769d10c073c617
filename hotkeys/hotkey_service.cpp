#include "hotkeys/hotkey_service.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "hotkeys/poll_timer.h"
#include "hotkeys/virtual_keys.h"

namespace hotkeys {

namespace {

constexpr std::int32_t kFirstId = 1000001;
constexpr std::int32_t kDefaultPeriodMs = 10;

bool isDown(const KeyStateSnapshot& snapshot, int key) { return snapshot[key] < 0; }

int heldModifierMask(const KeyStateSnapshot& snapshot) {
    // The right Windows key (92) is not one of the four.
    return (isDown(snapshot, vk::kMenu) ? 1 : 0) + (isDown(snapshot, vk::kControl) ? 2 : 0) +
           (isDown(snapshot, vk::kShift) ? 4 : 0) + (isDown(snapshot, vk::kLeftWin) ? 8 : 0);
}

}  // namespace

void startDetachedThread(const HotkeyAction& action, std::int32_t id) {
    // The thread gets its own copy of the action, so a later registration that replaces it
    // cannot pull it away underneath. A thread that cannot start loses this press, silently.
    try {
        std::thread([action, id] { action(id); }).detach();
    } catch (const std::system_error&) {
    }
}

HotkeyService::HotkeyService(std::unique_ptr<KeyStateSource> source, Options options)
    : source_(source ? std::move(source) : std::make_unique<NoKeyStateSource>()),
      options_(std::move(options)) {}

HotkeyService::~HotkeyService() = default;

std::int32_t HotkeyService::RegisterHotkey(HotkeyAction action, std::int32_t keyCode,
                                           std::int32_t modifierMask, std::int32_t secondKey,
                                           std::int32_t periodMs) {
    if (keySlot(keyCode) == 0) return 0;

    auto& entries = table_.entries;
    const auto count = static_cast<std::int32_t>(entries.size());
    for (std::int32_t i = 0; i < count; ++i) {
        HotkeyEntry& entry = entries[i];
        if (entry.keyCode == keyCode && entry.modifierMask == modifierMask &&
            entry.secondKey == secondKey) {
            entry.action = std::move(action);
            return entry.id;
        }
    }

    const std::int32_t id = count + kFirstId;
    entries.push_back({id, std::move(action), keyCode, modifierMask, secondKey, 0});
    if (id == kFirstId) startPollTimer(periodMs > 0 ? periodMs : kDefaultPeriodMs);
    return id;
}

void HotkeyService::startPollTimer(int periodMs) {
    if (options_.pollTimerStarter) {
        options_.pollTimerStarter(periodMs);
        return;
    }
    const int descriptor = source_->changeDescriptor();
    PollMode mode = descriptor >= 0 ? PollMode::kOnChange : PollMode::kClock;
    if (options_.pollMode) mode = *options_.pollMode;
    if (descriptor < 0) mode = PollMode::kClock;
    timer_ = std::make_unique<PollTimer>(*this, periodMs, mode, descriptor);
}

const PollDriver* HotkeyService::pollDriver() const { return timer_ ? timer_->driver() : nullptr; }

void HotkeyService::fire(const HotkeyEntry& entry) {
    if (held_) return;
    if (options_.threadStarter)
        options_.threadStarter(entry.action, entry.id);
    else
        startDetachedThread(entry.action, entry.id);
}

void HotkeyService::HotkeyPoller() {
    KeyStateSnapshot snapshot{};
    source_->read(snapshot);
    // Slot 0 is no key. A second key whose slot is 0 reads this 0 and so counts as never
    // down: such an entry never fires.
    snapshot[0] = 0;
    lastSnapshotEmpty_ =
        std::all_of(snapshot.begin(), snapshot.end(), [](std::int16_t s) { return s == 0; });

    auto& entries = table_.entries;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        HotkeyEntry& entry = entries[i];
        const std::int16_t state = snapshot[keySlot(entry.keyCode)];
        if (state == 0) {
            entry.fired = 0;
            continue;
        }
        // Down now fires positive codes, and so does a short tap, a press that came and went
        // since the last read: it counts as down for this poll, so it fires once and is not
        // lost. "Pressed since the last read, up now" alone fires negative codes; down now
        // clears their flag.
        if (state < 0 && entry.keyCode < 0) {
            entry.fired = 0;
            continue;
        }
        if (entry.fired != 0) continue;  // still the same press
        // Used up here, before the modifier test: correcting the modifiers while the key
        // stays down does not fire it later.
        entry.fired = 1;
        if (std::fabs(static_cast<double>(heldModifierMask(snapshot)) -
                      static_cast<double>(entry.modifierMask)) > 1e-7)
            continue;
        if (entry.secondKey != 0 && !isDown(snapshot, keySlot(entry.secondKey))) continue;
        fire(entry);
    }
}

}  // namespace hotkeys
