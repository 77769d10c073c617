// The exported C functions. Everything else in the module is hidden.
#include "bass.h"

#include "audiolib/backend.h"
#include "audiolib/device_list.h"
#include "audiolib/internal_api.h"
#include "audiolib/library.h"
#include "audiolib/mixer.h"

#define SB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
thread_local int t_lastError = BASS_OK;

audiolib::Library& lib() { return audiolib::Library::instance(); }

// Runs one call of the library and keeps its error code for BASS_ErrorGetCode.
template <typename T, typename F>
T call(F&& f) {
    int error = BASS_OK;
    T result = static_cast<T>(f(error));
    t_lastError = error;
    return result;
}

template <typename T>
T fail(int error) {
    t_lastError = error;
    return 0;
}
}  // namespace

SB_EXPORT BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/,
                         const void* /*clsid*/) {
    return call<BOOL>([&](int& error) { return lib().init(device, freq, error); });
}

SB_EXPORT BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    return call<BOOL>([&](int& error) { return lib().deviceInfo(device, info, error); });
}

SB_EXPORT HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                        DWORD /*flags*/) {
    if (!mem)
        return call<HSTREAM>([&](int& error) {
            return lib().createFileStream(static_cast<const char*>(file), offset, length, error);
        });
    return call<HSTREAM>(
        [&](int& error) { return lib().createStream(file, offset, length, error); });
}

SB_EXPORT BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    return call<BOOL>([&](int& error) { return lib().play(handle, restart != 0, error); });
}

SB_EXPORT BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    if (attrib == BASS_ATTRIB_GAIN)
        return call<BOOL>([&](int& error) { return lib().setGain(handle, value, error); });
    if (attrib != BASS_ATTRIB_VOL) return fail<BOOL>(BASS_ERROR_ILLTYPE);
    return call<BOOL>([&](int& error) { return lib().setVolume(handle, value, error); });
}

SB_EXPORT BOOL BASS_ChannelStop(DWORD handle) {
    return call<BOOL>([&](int& error) { return lib().stop(handle, error); });
}

SB_EXPORT BOOL BASS_StreamFree(HSTREAM handle) {
    return call<BOOL>([&](int& error) { return lib().freeStream(handle, error); });
}

SB_EXPORT BOOL BASS_Free(void) {
    return call<BOOL>([&](int& error) { return lib().free(error); });
}

SB_EXPORT int BASS_ErrorGetCode(void) { return t_lastError; }

// Internal (audiolib/internal_api.h), for the latency benchmark only: called from the audio
// thread when the first samples of a play have been written into a device buffer.
SB_EXPORT void audiolib_internal_set_first_sample_hook(void (*hook)(std::uint32_t, std::uint64_t)) {
    audiolib::setFirstSampleHook(hook);
}

// Internal, for tests: how many times the device list was fetched from the audio system.
SB_EXPORT std::uint64_t audiolib_internal_enumeration_count(void) {
    return audiolib::DeviceList::enumerations();
}

// Internal, for benchmarks: the open output's format and period.
SB_EXPORT int audiolib_internal_output_info(int* rate, int* channels, int* periodFrames) {
    int r = 0, c = 0, p = 0;
    if (!lib().outputInfo(r, c, p)) return 0;
    if (rate) *rate = r;
    if (channels) *channels = c;
    if (periodFrames) *periodFrames = p;
    return 1;
}

// Internal, for tests: the server thread held up as on a loaded machine.
SB_EXPORT void audiolib_internal_hold_server_thread(int ms) {
    audiolib::serverBackend().holdThread(std::chrono::milliseconds(ms));
}
