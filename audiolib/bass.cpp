// The exported C functions. Everything else in the module is hidden.
#include "audio/bass_api.h"
#include "audiolib/library.h"
#include "audiolib/mixer.h"

#define SB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
thread_local int t_lastError = BASS_OK;

audiolib::Library& lib() { return audiolib::Library::instance(); }

template <typename T>
T done(T result, int error) {
    t_lastError = error;
    return result;
}
}  // namespace

SB_EXPORT BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) {
    int error = BASS_OK;
    return done<BOOL>(lib().init(device, freq, error), error);
}

SB_EXPORT BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    int error = BASS_OK;
    return done<BOOL>(lib().deviceInfo(device, info, error), error);
}

SB_EXPORT HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                        DWORD flags) {
    // Clips are always played from memory; there is no file reading.
    if (!mem) return done<HSTREAM>(0, BASS_ERROR_FILEOPEN);
    int error = BASS_OK;
    return done<HSTREAM>(lib().createStream(file, offset, length, error), error);
}

SB_EXPORT BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    int error = BASS_OK;
    return done<BOOL>(lib().play(handle, restart != 0, error), error);
}

SB_EXPORT BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    if (attrib != BASS_ATTRIB_VOL) return done<BOOL>(0, BASS_ERROR_ILLTYPE);
    int error = BASS_OK;
    return done<BOOL>(lib().setVolume(handle, value, error), error);
}

SB_EXPORT BOOL BASS_ChannelStop(DWORD handle) {
    int error = BASS_OK;
    return done<BOOL>(lib().stop(handle, error), error);
}

SB_EXPORT BOOL BASS_StreamFree(HSTREAM handle) {
    int error = BASS_OK;
    return done<BOOL>(lib().freeStream(handle, error), error);
}

SB_EXPORT BOOL BASS_Free(void) {
    int error = BASS_OK;
    return done<BOOL>(lib().free(error), error);
}

SB_EXPORT int BASS_ErrorGetCode(void) { return t_lastError; }

// Internal, for the latency benchmark only: called from the audio thread when the first
// samples of a play have been written into a device buffer.
SB_EXPORT void audiolib_internal_set_first_sample_hook(audiolib::FirstSampleHook hook) {
    audiolib::setFirstSampleHook(hook);
}
