#pragma once
// Internal exports of the audio library module, for its tests and benchmarks only. The
// program never calls these.

#include <cstdint>

extern "C" {
// Called on the audio thread with a stream's handle and the steady-clock time in ns at which
// the first samples of a play were written into a device buffer. nullptr removes it.
void audiolib_internal_set_first_sample_hook(void (*hook)(std::uint32_t handle,
                                                          std::uint64_t steadyNs));
// How many times the device list was fetched from the audio system.
std::uint64_t audiolib_internal_enumeration_count(void);
// The open output's rate, channel count and device period in frames; 0 when not initialised.
int audiolib_internal_output_info(int* rate, int* channels, int* periodFrames);
// Holds the library's server thread for `ms` milliseconds from its next loop iteration on, as
// a busy machine would; returns at once.
void audiolib_internal_hold_server_thread(int ms);
}
