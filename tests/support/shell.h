#pragma once
// Runs a shell command (pactl, xdotool ...) and returns what it printed on stdout.

#include <string>

namespace testsupport {

std::string shellOutput(const std::string& command);

}  // namespace testsupport
