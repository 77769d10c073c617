#pragma once
// The poll: one key-state snapshot per tick, every entry checked against it in table order,
// each entry that fires started on a detached thread of its own. A positive key code fires
// when its key is down, or was pressed and released again since the previous read (a short
// tap counts as down for that one poll); once per press, never again while it stays down.

#include <cstdint>
#include <functional>
#include <memory>

#include "hotkeys/hotkey_table.h"
#include "hotkeys/key_state_source.h"

namespace hotkeys {

// The poll timer's routine; GUI thread only.
void HotkeyPoller();
// Whether the last poll's snapshot held nothing: no key down, none pressed since the read
// before. That poll left every entry's `fired` flag at 0, and until the source reports a
// change every further poll would see the same and change nothing.
bool lastSnapshotEmpty();

// The source the poller reads; none until installed (then no key is ever down).
void installKeyStateSource(std::unique_ptr<KeyStateSource> source);
KeyStateSource* keyStateSource();

// How a fired entry's action is started. The default starts a detached std::thread; tests
// wrap it to see the order of starts. nullptr puts the default back.
using ThreadStarter = std::function<void(const HotkeyAction& action, std::int32_t id)>;
void setThreadStarter(ThreadStarter starter);
void startDetachedThread(const HotkeyAction& action, std::int32_t id);

}  // namespace hotkeys
