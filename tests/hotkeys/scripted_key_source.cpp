/*
 * Test key-state source that hands out either queued snapshots or a key-by-key keyboard state, and
 * signals each change through a non-blocking eventfd. push, set, press and release add to the
 * eventfd counter, and read drains it. read then re-signals while snapshots remain queued, so the
 * descriptor stays readable until the queue and all state changes have been read.
 */
#include "tests/hotkeys/scripted_key_source.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace hotkeys {

ScriptedKeySource::ScriptedKeySource() : changed_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ScriptedKeySource::~ScriptedKeySource() {
    if (changed_ >= 0) close(changed_);
}

// Adding 1 to the eventfd counter makes the descriptor readable until the next read drains it.
void ScriptedKeySource::tell() { eventfd_write(changed_, 1); }

void ScriptedKeySource::push(const KeyStateSnapshot& snapshot) {
    queue_.push_back(snapshot);
    tell();
}

std::size_t ScriptedKeySource::pending() const { return queue_.size(); }

void ScriptedKeySource::set(int slot, std::int16_t state) {
    if (slot < 1 || slot > 255 || state_[slot] == state) return;
    state_[slot] = state;
    tell();
}

void ScriptedKeySource::press(int slot) {
    // A negative state counts as down here, so a press while already down is ignored.
    if (slot >= 1 && slot <= 255 && state_[slot] >= 0) set(slot, kKeyDown | kKeyPressedSinceRead);
}

void ScriptedKeySource::release(int slot) {
    if (slot >= 1 && slot <= 255 && state_[slot] < 0)
        set(slot, static_cast<std::int16_t>(state_[slot] & kKeyPressedSinceRead));
}

bool ScriptedKeySource::changeWaiting() const {
    pollfd p{changed_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

void ScriptedKeySource::read(KeyStateSnapshot& snapshot) {
    eventfd_t ignored;
    // Without EFD_SEMAPHORE this read zeroes the counter, and EFD_NONBLOCK keeps it from blocking
    // when nothing was told.
    eventfd_read(changed_, &ignored);
    if (!queue_.empty()) {
        snapshot = queue_.front();
        queue_.pop_front();
        if (!queue_.empty()) tell();
        return;
    }
    for (int slot = 1; slot < 256; ++slot) {
        snapshot[slot] = state_[slot];
        // Only the down bit survives a read, so "pressed since" shows in exactly one snapshot.
        state_[slot] = static_cast<std::int16_t>(state_[slot] & kKeyDown);
    }
}

}  // namespace hotkeys
