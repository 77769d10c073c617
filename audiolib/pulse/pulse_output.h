#pragma once
// The output of an initialised device: one playback stream on the sound server, fed from a
// mixer. While nothing plays the stream is corked, so neither this process nor the server
// does any periodic work; a play writes its first block at once and uncorks. The stream is
// made again whenever the server comes back, and again on the chosen sink when that sink
// reappears after the server had moved the stream elsewhere.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audiolib/backend.h"
#include "audiolib/mixer.h"
#include "audiolib/pulse/server_link.h"

namespace audiolib {

class PulseOutput final : public Output, private ServerLink::Listener {
  public:
    // Period of the output, in frames at `rate`: the latency the server plays it with.
    static int periodFramesFor(int rate);
    // How much mixed sound the output keeps queued on the server while it plays.
    static int queueFramesFor(int rate);
    // What its mixer keeps of what it rendered, to write over the queue.
    static int historyFramesFor(int rate);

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
    void played(bool alone) override;
    // After a stop that left nothing playing: the queued sound is written over with its fade,
    // so the stop is heard at once rather than after the queue.
    void stopped() override;
    // After the stream's volume changed: what is queued of it is written over with the new
    // volume, so the change is heard at once rather than after the queue.
    void volumeChanged(Stream& stream) override;
    // The main loop's lock. A change to its mixer made under it reaches the server together
    // with the output's answer to it: nothing is rendered in between.
    void lock() override { pa_threaded_mainloop_lock(link_.loop()); }
    void unlock() override { pa_threaded_mainloop_unlock(link_.loop()); }
    // Takes the stream off the server; no callback runs after this returns.
    void close() override;
    // The chosen sink was just made by this program (the virtual microphone's, after the
    // server came back): the stream, opened before the sink existed, is made again there.
    // Never blocks on the server.
    void chosenSinkMade() override;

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
    // Writes the first part of a new queue from the read position; the main loop adds the rest.
    void startOver();
    // Tops the queue up to its depth, and corks the stream once all of it is silence.
    void fill();
    // Drops what is queued on the server.
    void flush();
    // Estimated frames queued on the server ahead of its read position.
    std::size_t queuedFrames() const;
    // How many of the newest queued frames may be written over.
    std::size_t rewritableFrames() const;
    // Sends the newest `frames` frames again from rewrite_, over what was written for them.
    void rewrite(std::size_t frames);
    void cork(bool corked);
    void scheduleTopUp(pa_usec_t at);
    static void onTopUp(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv,
                        void* self);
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
    int rate_ = 0;
    std::size_t periodFrames_ = 0;
    std::size_t queueFrames_ = 0;
    std::size_t firstWriteBytes_ = 0;
    pa_time_event* topUp_ = nullptr;
    pa_usec_t topUpEvery_ = 0;
    // Frames written since the stream was made, and where and when the last write from the
    // read position began: the server reads on from there at the stream's rate.
    std::uint64_t writtenFrames_ = 0;
    std::uint64_t anchorFrames_ = 0;
    std::chrono::steady_clock::time_point anchorTime_{};
    std::vector<float> rewrite_;
};

}  // namespace audiolib
