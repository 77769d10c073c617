#pragma once
// Control over the test audio server (tests/fixtures/pulse.sh or pipewire.sh, state in
// SB_PULSE_DIR) for the tests that take it away and bring it back, or take a sink away and
// bring it back.

#include <string>
#include <vector>

namespace audiolib_test {

// Runs a shell command and returns its standard output.
std::string shell(const std::string& command);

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

// The library's number for the device of this name in a fresh loop over all numbers; -1 when
// it is not listed.
int deviceNumber(const char* name);

// The value of `field` (e.g. "Corked: ") in each of this library's streams on the server, as
// pactl reports them.
std::vector<std::string> ourSinkInputFields(const std::string& field);

}  // namespace audiolib_test
