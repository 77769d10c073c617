#pragma once
// The output of an initialised device: one playback stream on the sound server, fed from a
// mixer. While nothing plays the stream is corked, so neither this process nor the server
// does any periodic work; a play writes its first block at once and uncorks. The stream is
// made again whenever the server comes back, and again on the chosen sink when that sink
// reappears after the server had moved the stream elsewhere.

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <memory>
#include <string>

#include "audiolib/mixer.h"
#include "audiolib/server_link.h"

namespace audiolib {

class PulseOutput final : private ServerLink::Listener {
  public:
    // Period of the output, in frames at `rate`: the latency the server plays it with.
    static int periodFramesFor(int rate);

    // sinkName empty: the server's default sink, following it when it changes. The stream is
    // made now if the server is there, or as soon as it is.
    // fallBackToDefault: while the chosen sink is missing, play on the default one (false
    // keeps quiet until it returns).
    PulseOutput(ServerLink& link, std::string sinkName, Mixer& mixer,
                bool fallBackToDefault = true);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // After a play: `alone` when no other stream was playing, so whatever is queued in the
    // server is at most a fading tail and may be written over. Never blocks on the server.
    void played(bool alone);
    // After a stop that left nothing playing: the queued sound is written over with its fade,
    // so the stop is heard at once rather than after the queue.
    void stopped();
    // Takes the stream off the server; no callback runs after this returns.
    void close();
    // The chosen sink was just made by this program (the virtual microphone's, after the
    // server came back): the stream, opened before the sink existed, is made again there.
    // Never blocks on the server.
    void chosenSinkMade();

  private:
    void serverReady() override;
    void serverLost() override;
    void sinkAdded(const std::string& name) override;

    // The rest runs under the main loop's lock.
    void open();
    void openOn(const char* sink);
    void dropStream();
    // Takes the stream down and makes it again on the chosen sink (or the default).
    void reopen();
    // Mixes `bytes` worth of frames and writes them; `over`: from the server's read position,
    // replacing what is queued there.
    void write(std::size_t bytes, bool over);
    void cork(bool corked);
    static void onState(pa_stream* s, void* self);
    static void onLeftState(pa_stream* s, void*);
    static void onWrite(pa_stream* s, std::size_t bytes, void* self);

    ServerLink& link_;
    const std::string sinkName_;
    const bool fallBackToDefault_;
    Mixer& mixer_;
    pa_sample_spec sampleFormat_{};
    pa_buffer_attr attr_{};
    std::size_t frameBytes_ = 0;
    bool closed_ = false;
    pa_stream* stream_ = nullptr;
    bool streamReady_ = false;
    bool onChosen_ = false;        // the stream was opened on the chosen sink by name
    bool reopenWhenIdle_ = false;  // the chosen sink is back while the stream played elsewhere
    bool corked_ = true;
    // Bytes of silence written since the mixer last held a stream.
    std::size_t quietBytes_ = 0;
    std::size_t corkAfterBytes_ = 0;
};

}  // namespace audiolib
