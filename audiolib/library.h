#pragma once
// The library's process-wide state behind the exported functions. Every method may be called
// from any thread at any time. Each returns its result and leaves the error code in `error`.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "audiolib/backend.h"
#include "audiolib/device_list.h"
#include "audiolib/mixer.h"
#include "audiolib/stream.h"
#include "bass.h"

namespace audiolib {

class Library {
  public:
    // The one instance, on the sound server's backend. Never destroyed, so threads still
    // calling in while the process exits find it intact.
    static Library& instance();
    // A library of its own on `backend` (tests). One that opened the virtual microphone must
    // live as long as the process.
    explicit Library(Backend& backend);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool init(int device, DWORD freq, int& error);
    bool deviceInfo(DWORD device, BASS_DEVICEINFO* info, int& error);
    HSTREAM createStream(const void* data, QWORD offset, QWORD length, int& error);
    // A stream over a file's bytes from `offset`, `length` of them (0: to its end), read at once
    // into memory the stream keeps; only regular files up to kMaxFileBytes.
    HSTREAM createFileStream(const char* path, QWORD offset, QWORD length, int& error);
    // The stream's own gain (BASS_ATTRIB_GAIN), 0 to kMaxGain.
    bool setGain(DWORD handle, float gain, int& error);
    bool play(DWORD handle, bool restart, int& error);
    bool setVolume(DWORD handle, float volume, int& error);
    bool stop(DWORD handle, int& error);
    bool freeStream(DWORD handle, int& error);
    bool free(int& error);
    // The open output's rate, channel count and period in frames; false when not initialised
    // (period 0 for "no sound").
    bool outputInfo(int& rate, int& channels, int& periodFrames);

    static constexpr QWORD kMaxFileBytes = 256ull << 20;
    static constexpr float kMaxGain = 16.0f;

  private:
    HSTREAM createFromBytes(const std::uint8_t* bytes, std::size_t size,
                            std::shared_ptr<const void> source, int& error);
    std::shared_ptr<Stream> find(DWORD handle, int& error);
    // The stream's twin on the virtual microphone's output, if that output is open.
    std::shared_ptr<Stream> twinOf(DWORD handle);
    DWORD allocateHandle();
    // Makes the virtual microphone's modules and its output; false, with nothing left on the
    // server, when the server is missing or refuses.
    bool openVirtualMic();
    // Takes the virtual microphone's output and modules away (lock held).
    void closeVirtualMic(std::unique_ptr<Output>& output, std::unique_ptr<Mixer>& mixer);

    // A server that went away takes the virtual microphone's modules with it. Whenever the
    // connection is made again while the microphone is chosen, a thread of the library's own
    // (the server's thread cannot wait for answers) makes them again.
    class MicWatch;
    // Starts watching the connection for the open virtual microphone (lock held).
    void watchVirtualMic();
    // Called on the server's thread: the virtual microphone of `generation` is to be made again.
    void requestRestore(std::uint64_t generation);
    void restoreLoop();
    void restoreVirtualMic(std::uint64_t generation);
    // Waits up to `ms` for a newer request; true when one came.
    bool restoreSuperseded(int ms);

    Backend& backend_;
    // Guards everything below. Nothing on the backend's threads takes it.
    std::mutex mutex_;
    DeviceList devices_;
    bool initialised_ = false;
    int initDevice_ = 0;
    std::string initSink_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<Output> output_;  // none for "no sound"
    std::unordered_map<DWORD, std::shared_ptr<Stream>> streams_;
    // With the virtual microphone chosen, every clip plays twice: to the default output above
    // and, through a twin stream over the same bytes, into the microphone's mixing sink.
    VirtualMicModules micModules_;
    std::unique_ptr<Mixer> micMixer_;
    std::unique_ptr<Output> micOutput_;
    std::unordered_map<DWORD, std::shared_ptr<Stream>> twins_;
    // The source looped into the mixing sink, or to be looped in again once a restarted
    // server lists it (empty: none); and the generation the virtual microphone was opened in
    // (0 while it is not open).
    std::string micSource_;
    std::uint64_t micGeneration_ = 0;
    std::unique_ptr<MicWatch> micWatch_;
    DWORD nextHandle_ = 1;

    // The restoring thread's requests; a lock of its own, taken last and held briefly.
    std::mutex restoreMutex_;
    std::condition_variable restoreWake_;
    std::uint64_t restoreGeneration_ = 0;  // 0: nothing asked for
    bool restorerStarted_ = false;         // under mutex_
};

}  // namespace audiolib
