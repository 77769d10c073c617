#pragma once
// Shared by the decoration tests: one QApplication per test binary (see test_main.cpp) and
// waiting on a condition while the event loop runs.

#include <functional>

namespace decorations_test {

// Runs the event loop until done() holds or timeoutMs pass; the last value of done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the event loop for ms milliseconds.
void pump(int ms);

}  // namespace decorations_test
