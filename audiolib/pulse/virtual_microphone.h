#pragma once
// The sound-server side of the virtual microphone: a private mixing sink, a source remapped
// from its monitor that call and streaming programs list as a microphone, and a low-latency
// loopback of the user's real microphone into the sink. Clips are played into the mixing sink
// by the output; the call hears the clips and the voice, the host hears only the clips.
//
// Every module is tagged with kOwnerProperty in its arguments, so the modules of a run that
// crashed are found and removed at the next start: when the library first connects, and again
// before a new set is made.

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audiolib/backend.h"

namespace audiolib {

inline constexpr const char* kVirtualMicSourceDescription = "Zorvan虚拟麦克风";
inline constexpr const char* kVirtualMicSourceName = "zorvan_virtual_mic";
inline constexpr const char* kVirtualMicSinkName = "zorvan_virtual_mic_mix";
// Set on the sink, the source and the loopback's streams; also searched for in module
// arguments.
inline constexpr const char* kOwnerProperty = "zorvan.soundboard.role";
inline constexpr const char* kOwnerValue = "virtual-mic";

// All calls run with `loop` locked by the caller, from a thread that is not the loop's own,
// and wait for the server's answers (at most a few seconds each).
class VirtualMicrophone {
  public:
    VirtualMicrophone(pa_threaded_mainloop* loop, pa_context* context);

    // Removes leftovers, then loads the sink, the source and the loopback of the user's
    // microphone: the server's default source, or when that is one of ours (a leftover, our
    // source, our sink's monitor) the first real one (microphoneOfNow); none when there is none.
    // All or nothing: on a refusal what was loaded is unloaded again and false is returned.
    // `microphone` tells which source was looped in (empty: none).
    bool create(VirtualMicModules& made, int rateHz, std::string* microphone = nullptr);
    // The first half of create(): leftovers removed, the sink and the source loaded, no
    // loopback yet. All or nothing, as create().
    bool createWithoutVoice(VirtualMicModules& made, int rateHz);
    // Loops `microphone` into the sink of `made`; false when refused (nothing left behind).
    bool addVoice(VirtualMicModules& made, const std::string& microphone);
    // Whether `microphone` can be looped in: a source the server has that is not ours.
    bool usableMicrophone(const std::string& microphone);
    // The user's microphone now: the default source when it can be looped in, else the first
    // source the server lists that is neither a monitor nor ours; empty when there is none.
    std::string microphoneOfNow();
    // Restarts the mixing sink's clock by suspending and resuming it. A null sink made before
    // any client asked for a short latency renders a block of its longest latency (two seconds
    // on PulseAudio) at once, and plays nothing new until the clock has caught up with it; once
    // the loopback is attached it keeps to short blocks. Nothing on PipeWire, whose null sinks
    // render nothing ahead.
    void restartSinkClock();
    // The server's default source now (empty when it has none).
    std::string defaultSourceName();
    // Unloads the given modules. Only those that the server still lists with the owner tag are
    // touched, so indices from a connection to a server that has since restarted (where the
    // same numbers may name other modules) unload nothing of anyone else's.
    void remove(const VirtualMicModules& made);
    // Unloads every module that carries the owner tag; returns how many.
    int removeLeftovers();
    // The tagged modules the server has now.
    std::vector<std::uint32_t> taggedModules();

    // Asks the server to unload every tagged module and returns without waiting for it: for the
    // main loop's own thread (loop locked), when the library first connects.
    static void removeLeftoversUnawaited(pa_context* context);

  private:
    // The first source the server lists that is neither a monitor nor ours (empty: none).
    std::string firstRealSource();
    // The microphone to loop in when the default source is `defaultSource`.
    std::string microphoneFor(const std::string& defaultSource);
    std::uint32_t load(const char* name, const std::string& arguments);
    void unload(std::uint32_t index);
    void waitUntilGone(const std::vector<std::uint32_t>& modules);
    void waitFor(pa_operation* operation);

    pa_threaded_mainloop* loop_;
    pa_context* context_;
};

// True for a sink or source that the virtual microphone made (its properties carry the tag),
// so device lists can leave it out.
bool isVirtualMicObject(const pa_proplist* properties);

}  // namespace audiolib
