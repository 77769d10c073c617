#pragma once
// Control over the test audio server (tests/support/sound_server.h) and what the library
// under test lists and plays there.

#include <string>
#include <vector>

#include "tests/support/sound_server.h"

namespace audiolib_test {

// Runs a shell command and returns its standard output.
std::string shell(const std::string& command);

using testsupport::killServer;
using testsupport::loadSink;
using testsupport::serverAnswers;
using testsupport::sinkExists;
using testsupport::startServer;
using testsupport::unloadSink;

// The library's number for the device of this name in a fresh loop over all numbers; -1 when
// it is not listed.
int deviceNumber(const char* name);

// The value of `field` (e.g. "Corked: ") in each of this library's streams on the server, as
// pactl reports them.
std::vector<std::string> ourSinkInputFields(const std::string& field);

}  // namespace audiolib_test
