#pragma once
// The output: one opened SDL audio device (or none, for "no sound") and the streams it mixes.
// The audio callback takes only this mixer's mutex, and every API-side holder of that mutex
// keeps it for a few instructions, so the callback never waits on a long call. API threads
// may wait for one mix pass.

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audiolib/stream.h"

namespace audiolib {

// Called from the audio thread with a stream's handle and the steady-clock time (ns) at which
// the first samples of a play were written into a device buffer. Benchmarks only.
using FirstSampleHook = void (*)(std::uint32_t handle, std::uint64_t steadyNs);
void setFirstSampleHook(FirstSampleHook hook);

class Mixer {
  public:
    // Opens an SDL output device: name nullptr = the system default. nullptr on failure.
    static std::unique_ptr<Mixer> open(const char* sdlName, int rate);
    // A mixer without a device: streams can be made and played, nothing sounds.
    static std::unique_ptr<Mixer> silent(int rate);
    // A mixer without a device that mixes when render() is called (benchmarks).
    static std::unique_ptr<Mixer> offline(OutputFormat format, int periodFrames);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    OutputFormat format() const { return format_; }
    bool hasDevice() const { return device_ != 0; }
    // Device period in frames (0 without a device).
    int periodFrames() const { return periodFrames_; }

    void play(const std::shared_ptr<Stream>& stream, bool restart);
    void stop(Stream& stream);
    void setVolume(Stream& stream, float volume);
    // Marks the stream freed. While the mixer still holds it, the mixer fades it out and hands
    // it back through takeRetired(), so the audio thread never destroys a stream.
    void release(const std::shared_ptr<Stream>& stream);
    // Streams the audio thread has let go of, for the caller to destroy outside any lock.
    void takeRetired(std::vector<std::shared_ptr<Stream>>& out);
    // Stops the device; the callback has returned for good when this returns.
    void close();
    // Mixes the next `frames` frames of every playing stream into out (what the device's
    // callback does each period). Audio thread only.
    void render(float* out, std::size_t frames);

  private:
    explicit Mixer(OutputFormat format);
    static void SDLCALL callback(void* self, Uint8* bytes, int length);
    void mix(float* out, std::size_t frames);
    // Mixes one stream into out; false when it no longer needs mixing.
    bool mixStream(Stream& s, float* out, std::size_t frames);
    std::size_t fadeOut(Stream& s, float* out, std::size_t frames);

    SDL_AudioDeviceID device_ = 0;
    bool mixes_ = false;  // render() runs: an open device or an offline mixer
    OutputFormat format_;
    int periodFrames_ = 0;
    std::size_t rampFrames_ = 1;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Stream>> active_;
    std::vector<std::shared_ptr<Stream>> retired_;
    // Audio thread only.
    std::vector<float> scratch_;
    std::vector<std::uint32_t> started_;
};

}  // namespace audiolib
