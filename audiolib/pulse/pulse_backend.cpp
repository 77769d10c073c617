// The library's backend on the sound server: PulseAudio, or PipeWire through pipewire-pulse.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audiolib/backend.h"
#include "audiolib/log.h"
#include "audiolib/pulse/pulse_output.h"
#include "audiolib/pulse/server_link.h"
#include "audiolib/pulse/virtual_microphone.h"

namespace audiolib {
namespace {

class PulseBackend final : public Backend {
  public:
    // The periods come from the real stream's sizes, so the mixer sizes its buffers as the stream
    // expects.
    int periodFramesFor(int rate) const override { return PulseOutput::periodFramesFor(rate); }
    int historyFramesFor(int rate) const override { return PulseOutput::historyFramesFor(rate); }

    bool listSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds timeout) override {
        return link().fetchSinks(sinks, timeout);
    }

    Answer lookUpSink(const std::string& name, std::uint32_t& rate,
                      std::chrono::milliseconds timeout) override {
        return link().lookUpSink(name, rate, timeout);
    }

    std::unique_ptr<Output> openOutput(const std::string& sink, Mixer& mixer) override {
        audioLog("output on %s", sink.empty() ? "the server's default sink" : sink.c_str());
        // The output registers with the connection, and it opens its stream now if the server is
        // ready, or later when the server becomes ready.
        return std::make_unique<PulseOutput>(link(), sink, mixer);
    }

    std::unique_ptr<Output> openVirtualMicOutput(Mixer& mixer) override {
        // Never the default sink in its place: that would play every clip twice to the host.
        return std::make_unique<PulseOutput>(link(), kVirtualMicSinkName, mixer, false);
    }

    bool createVirtualMic(VirtualMicModules& made, int rateHz, std::string* microphone,
                          std::chrono::milliseconds timeout) override {
        bool created = false;
        // Whether the server connected is not checked here: with no connection, created stays
        // false.
        link().withContext(
            [&](pa_threaded_mainloop* loop, pa_context* context) {
                created = VirtualMicrophone(loop, context).create(made, rateHz, microphone);
            },
            timeout);
        return created;
    }

    Reply remakeVirtualMic(VirtualMicModules& made, int rateHz, const std::string& microphone,
                           bool& voiceDone, std::chrono::milliseconds timeout) override {
        bool created = false;
        const bool connected = link().withContext(
            [&](pa_threaded_mainloop* loop, pa_context* context) {
                VirtualMicrophone mic(loop, context);
                created = mic.createWithoutVoice(made, rateHz);
                // When creation fails, voiceDone is left as the caller passed it.
                if (!created) return;
                // The voice at once when the microphone is listed already, so the sink's
                // clock is restarted with the loopback attached; and before the clips' stream
                // is made again, which a suspend would disturb on some servers.
                voiceDone = microphone.empty() ||
                            (mic.usableMicrophone(microphone) && mic.addVoice(made, microphone));
                mic.restartSinkClock();
            },
            timeout);
        // NoServer when the server could not be reached; Refused when it answered but the creation
        // failed.
        if (!connected) return Reply::NoServer;
        return created ? Reply::Done : Reply::Refused;
    }

    Reply addVirtualMicVoice(VirtualMicModules& made, std::string& microphone, bool orDefault,
                             std::chrono::milliseconds timeout) override {
        bool added = false;
        const bool connected = link().withContext(
            [&](pa_threaded_mainloop* loop, pa_context* context) {
                VirtualMicrophone mic(loop, context);
                // The caller's name is replaced through the reference, so the caller learns which
                // microphone was used.
                if (orDefault && !mic.usableMicrophone(microphone))
                    microphone = mic.microphoneOfNow();
                // Checked again, since the current microphone may be unusable too.
                if (mic.usableMicrophone(microphone)) added = mic.addVoice(made, microphone);
            },
            timeout);
        if (!connected) return Reply::NoServer;
        return added ? Reply::Done : Reply::Refused;
    }

    void removeVirtualMic(const VirtualMicModules& made,
                          std::chrono::milliseconds timeout) override {
        link().withContext(
            [&](pa_threaded_mainloop* loop, pa_context* context) {
                VirtualMicrophone(loop, context).remove(made);
            },
            timeout);
    }

    void watchServer(ServerWatch* watch) override {
        ServerLink& server = link();
        // The loop's lock keeps the loop thread from delivering notices while the listeners
        // change.
        pa_threaded_mainloop_lock(server.loop());
        // Held by unique_ptr, so the address given to the link stays the same when forwards_
        // grows.
        auto& forward = forwards_.emplace_back(std::make_unique<Forward>(watch));
        server.addListener(forward.get());
        pa_threaded_mainloop_unlock(server.loop());
    }

    void unwatchServer(ServerWatch* watch) override {
        ServerLink& server = link();
        pa_threaded_mainloop_lock(server.loop());
        // Only the first forward for this watch is removed, so a watch registered twice needs two
        // calls.
        auto it = std::find_if(forwards_.begin(), forwards_.end(),
                               [&](const auto& f) { return f->watch == watch; });
        if (it != forwards_.end()) {
            // Removed from the link before erase destroys the Forward, so the link keeps no
            // pointer to freed memory.
            server.removeListener(it->get());
            forwards_.erase(it);
        }
        pa_threaded_mainloop_unlock(server.loop());
    }

    void holdThread(std::chrono::milliseconds time) override { link().holdThread(time); }

  private:
    // Passes the connection's notices on to a watch.
    struct Forward final : ServerLink::Listener {
        explicit Forward(ServerWatch* w) : watch(w) {}
        void serverReady() override { watch->serverReady(); }
        // Only serverReady reaches the watch; a lost server and added sinks are not passed on.
        void serverLost() override {}
        void sinkAdded(const std::string&) override {}
        ServerWatch* const watch;
    };

    // The connection is made on first use, not before: "No sound" never starts it.
    static ServerLink& link() { return ServerLink::instance(); }

    // Under the main loop's lock.
    std::vector<std::unique_ptr<Forward>> forwards_;
};

}  // namespace

Backend& serverBackend() {
    // Never destroyed, like the connection it stands for.
    static Backend* backend = new PulseBackend;
    // Every call returns the same instance, created on the first call, since a static local is
    // initialized once.
    return *backend;
}

}  // namespace audiolib
