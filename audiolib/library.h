#pragma once
// The library's process-wide state behind the exported functions. Every method may be called
// from any thread at any time. Each returns its result and leaves the error code in `error`.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "audio/bass_api.h"
#include "audiolib/device_list.h"
#include "audiolib/mixer.h"
#include "audiolib/pulse_output.h"
#include "audiolib/stream.h"

namespace audiolib {

class Library {
  public:
    // The one instance. Never destroyed, so threads still calling in while the process exits
    // find it intact.
    static Library& instance();

    bool init(int device, DWORD freq, int& error);
    bool deviceInfo(DWORD device, BASS_DEVICEINFO* info, int& error);
    HSTREAM createStream(const void* data, QWORD offset, QWORD length, int& error);
    bool play(DWORD handle, bool restart, int& error);
    bool setVolume(DWORD handle, float volume, int& error);
    bool stop(DWORD handle, int& error);
    bool freeStream(DWORD handle, int& error);
    bool free(int& error);
    // The open output's rate, channel count and period in frames; false when not initialised
    // (period 0 for "no sound").
    bool outputInfo(int& rate, int& channels, int& periodFrames);

  private:
    Library() = default;
    std::shared_ptr<Stream> find(DWORD handle, int& error);
    DWORD allocateHandle();

    // Guards everything below. Nothing on the sound server's thread takes it.
    std::mutex mutex_;
    DeviceList devices_;
    bool initialised_ = false;
    int initDevice_ = 0;
    std::string initSink_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<PulseOutput> output_;  // none for "no sound"
    std::unordered_map<DWORD, std::shared_ptr<Stream>> streams_;
    DWORD nextHandle_ = 1;
};

}  // namespace audiolib
