// The reference for the hotkey benchmarks: the same program with its poll timer kept on the
// clock, polling every 10 ms whether or not a key has moved, as before polls followed the key
// state.

#include "app/entry.h"
#include "hotkeys/poll_driver.h"

int main(int argc, char** argv) { return app::run(argc, argv, hotkeys::PollMode::kClock); }
