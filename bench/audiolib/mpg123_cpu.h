#pragma once
// The yardstick of the mixing benchmarks: the same decoder run by mpg123 itself.

#include <string>

// CPU seconds (user + system) that `mpg123 -q -s file > /dev/null` takes; -1 if it cannot run.
double mpg123CpuSeconds(const std::string& file);
