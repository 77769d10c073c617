#pragma once
// Control over the test audio server (tests/fixtures/pulse.sh or pipewire.sh, state in
// SB_PULSE_DIR) for the tests that take it away and bring it back, or take a sink away and
// bring it back.

#include <string>
#include <vector>

namespace testsupport {

// Whether the server answers.
bool serverAnswers();
// Ends the server with SIGKILL, as a crash would, and waits until it is gone.
void killServer();
// Starts the server again on the same socket, with its two sinks; true once it answers.
bool startServer();

bool sinkExists(const std::string& sink);
void unloadSink(const std::string& sink);
// Loads a null sink at 48 kHz under the name and description the fixture gives it.
void loadSink(const std::string& sink, const std::string& description);

// The lines of `pactl list short modules` that hold `text` (a module argument, a tag).
std::vector<std::string> modulesWith(const std::string& text);

}  // namespace testsupport
