#pragma once
// What the library needs of a sound server: its sinks, an output fed from a mixer on one of
// them, and the virtual microphone's modules. The server's own code lives behind this in
// audiolib/pulse/ (PulseAudio, or PipeWire through pipewire-pulse); audiolib/null_backend.h
// plays into nothing, for tests that need no server.
//
// Lock order: the library's own lock, then an output's lock, then a mixer's lock. Nothing a
// backend runs on a thread of its own takes the library's lock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audiolib {

class Mixer;
class Stream;

struct SinkInfo {
    std::string name;         // the server's name, to open or move to
    std::string description;  // shown to the user
    std::uint32_t rate = 0;
    bool virtualMic = false;  // the virtual microphone's own mixing sink
};

inline constexpr std::uint32_t kNoModule = UINT32_MAX;

// The server's modules that make up the virtual microphone.
struct VirtualMicModules {
    std::uint32_t sink = kNoModule;
    std::uint32_t source = kNoModule;
    std::uint32_t loopback = kNoModule;
    bool complete() const { return sink != kNoModule && source != kNoModule; }
};

// The output of an initialised device, fed from a mixer. After a change to its mixer the
// library tells it (played, stopped, volumeChanged) with its lock held from before the change,
// so the change reaches the server together with the output's answer to it.
class Output {
  public:
    virtual ~Output() = default;

    // After a play: `alone` when no other stream was playing. Never blocks on the server.
    virtual void played(bool alone) = 0;
    // After a stop that left nothing playing.
    virtual void stopped() = 0;
    // After the stream's volume changed.
    virtual void volumeChanged(Stream& stream) = 0;
    // The chosen sink was just made again by this program (the virtual microphone's, after the
    // server came back): the output is opened there anew. Never blocks on the server.
    virtual void chosenSinkMade() = 0;
    // Takes the output off the server; nothing of it runs after this returns.
    virtual void close() = 0;
    // The lock its mixer is rendered under. Recursive.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Holds an output's lock for a scope (none for nullptr).
class OutputHold {
  public:
    explicit OutputHold(Output* output) : output_(output) {
        if (output_) output_->lock();
    }
    ~OutputHold() {
        if (output_) output_->unlock();
    }
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;

  private:
    Output* output_;
};

class Backend {
  public:
    // Told, on the backend's own thread, whenever a connection to the server is made.
    class ServerWatch {
      public:
        virtual void serverReady() = 0;

      protected:
        ~ServerWatch() = default;
    };

    enum class Answer { Yes, No, Unknown };
    // How a request to the server went: no server connected, refused, or done.
    enum class Reply { NoServer, Refused, Done };

    virtual ~Backend() = default;

    // An output's period in frames at `rate`, and what its mixer keeps of what it rendered.
    virtual int periodFramesFor(int rate) const = 0;
    virtual int historyFramesFor(int rate) const = 0;

    // The server's sinks in its own order. False at once when no server is connected, and
    // after `timeout` when the server does not answer.
    virtual bool listSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds timeout) = 0;
    // Whether the sink exists (empty name: the server's default sink), and its rate. Unknown
    // at once when no server is connected, or after `timeout`.
    virtual Answer lookUpSink(const std::string& name, std::uint32_t& rate,
                              std::chrono::milliseconds timeout) = 0;

    // An output on the sink (empty: the server's default, followed when it changes), made now
    // if the server is there or as soon as it is. While the sink is missing it plays on the
    // default one.
    virtual std::unique_ptr<Output> openOutput(const std::string& sink, Mixer& mixer) = 0;
    // An output into the virtual microphone's mixing sink; quiet while that sink is missing.
    virtual std::unique_ptr<Output> openVirtualMicOutput(Mixer& mixer) = 0;

    // The virtual microphone's modules. Each call waits up to `timeout` for a connection under
    // way, then for the server's answers (a few seconds at most).
    // Makes them all, looping in the server's default source (the first real source when the
    // default is one of the virtual microphone's own); false, with nothing left on the
    // server, when the server is missing or refuses. `microphone`: the source looped in.
    virtual bool createVirtualMic(VirtualMicModules& made, int rateHz, std::string* microphone,
                                  std::chrono::milliseconds timeout) = 0;
    // Makes them again after the server came back, looping in `microphone` (empty: none) if
    // the server lists it. `voiceDone`: none wanted, or looped in.
    virtual Reply remakeVirtualMic(VirtualMicModules& made, int rateHz,
                                   const std::string& microphone, bool& voiceDone,
                                   std::chrono::milliseconds timeout) = 0;
    // Loops `microphone` in if the server lists it; with `orDefault`, when it does not, the
    // server's default source instead, or the first real source when the default is one of the
    // virtual microphone's own (`microphone` then names it).
    virtual Reply addVirtualMicVoice(VirtualMicModules& made, std::string& microphone,
                                     bool orDefault, std::chrono::milliseconds timeout) = 0;
    // Takes the modules away again.
    virtual void removeVirtualMic(const VirtualMicModules& made,
                                  std::chrono::milliseconds timeout) = 0;

    // Adds or removes a watch; none is told anything after it was removed.
    virtual void watchServer(ServerWatch* watch) = 0;
    virtual void unwatchServer(ServerWatch* watch) = 0;

    // Keeps the backend's thread busy for `time` from its next round on, as a preemption
    // would (for tests). Returns at once.
    virtual void holdThread(std::chrono::milliseconds time) = 0;
};

// The sound server's backend, made on first use (audiolib/pulse/).
Backend& serverBackend();

}  // namespace audiolib
