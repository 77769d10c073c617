#include "audiolib/pulse/pulse_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace audiolib {
namespace {
// The server plays a stream with a latency of (target length - 2 x minimum request) / 2, in
// PulseAudio's sink and in PipeWire's graph (where it sets the quantum) alike. 256 frames at
// 48 kHz is the least PipeWire grants a client of its pulse server, and short enough that a
// play reaches the sink within a few milliseconds.
constexpr int kPeriodFramesAt48k = 256;
constexpr std::uint32_t kRequestPeriods = 3;
constexpr std::uint32_t kTargetPeriods = 2 + 2 * kRequestPeriods;  // latency of one period
// Beyond that target the queue holds this much decoded sound while a clip plays, topped up by
// this thread every minimum request, so that neither a late wake-up of this thread nor one of
// the server empties it while a video encoder keeps every core busy (waits of 200 ms and more
// were seen there). Its depth costs no latency: a play, a stop and a volume change are written
// over the queue from near the server's read position.
constexpr int kQueueMs = 400;
// A play writes this much at once, before it returns; the server thread adds the rest of the
// queue right after, once this part is on its way to the server.
constexpr std::uint32_t kFirstWritePeriods = kTargetPeriods;
// A volume change or a joining stream leaves the queue's first frames as they are: the server
// may already be reading them.
constexpr int kRewriteMarginPeriods = 3;
// Silence written after the last stream left the mix before the stream is corked: once the
// whole queue is silence, and a little more, so its tail is heard to the end.
constexpr int kCorkAfterMs = kQueueMs + 100;
// A play asked for while the server was away sounds when it comes back only if it is recent.
constexpr auto kLatePlay = std::chrono::seconds(1);

void done(pa_operation* op) {
    if (op) pa_operation_unref(op);
}
}  // namespace

int PulseOutput::periodFramesFor(int rate) {
    return std::max(1, static_cast<int>(static_cast<long>(rate) * kPeriodFramesAt48k / 48000));
}

int PulseOutput::queueFramesFor(int rate) {
    return static_cast<int>(static_cast<long>(rate) * kQueueMs / 1000);
}

int PulseOutput::historyFramesFor(int rate) {
    // The queue, and as much again: after a write from the read position the server asks for
    // everything that write left behind, on top of the queue.
    return 2 * queueFramesFor(rate) + 4 * periodFramesFor(rate);
}

PulseOutput::PulseOutput(ServerLink& link, std::string sinkName, Mixer& mixer,
                         bool fallBackToDefault)
    : link_(link),
      sinkName_(std::move(sinkName)),
      fallBackToDefault_(fallBackToDefault),
      mixer_(mixer) {
    const OutputFormat format = mixer_.format();
    sampleFormat_.format = PA_SAMPLE_FLOAT32NE;
    sampleFormat_.rate = static_cast<std::uint32_t>(format.rate);
    sampleFormat_.channels = static_cast<std::uint8_t>(format.channels);
    frameBytes_ = pa_frame_size(&sampleFormat_);
    rate_ = format.rate;
    periodFrames_ = static_cast<std::size_t>(periodFramesFor(format.rate));
    queueFrames_ = static_cast<std::size_t>(queueFramesFor(format.rate));
    const auto period = static_cast<std::uint32_t>(periodFrames_ * frameBytes_);
    attr_.maxlength = static_cast<std::uint32_t>(-1);
    attr_.tlength = kTargetPeriods * period;
    attr_.prebuf = 0;  // plays as soon as uncorked; an underrun plays silence, never stalls
    attr_.minreq = kRequestPeriods * period;
    topUpEvery_ = static_cast<pa_usec_t>(kRequestPeriods * periodFrames_) * PA_USEC_PER_SEC /
                  static_cast<pa_usec_t>(format.rate);
    attr_.fragsize = static_cast<std::uint32_t>(-1);
    firstWriteBytes_ = kFirstWritePeriods * period;
    corkAfterBytes_ = static_cast<std::size_t>(format.rate) * frameBytes_ * kCorkAfterMs / 1000;
    rewrite_.resize(static_cast<std::size_t>(historyFramesFor(format.rate)) *
                    static_cast<std::size_t>(format.channels));

    pa_threaded_mainloop_lock(link_.loop());
    link_.addListener(this);
    if (link_.readyContext()) open();
    pa_threaded_mainloop_unlock(link_.loop());
}

PulseOutput::~PulseOutput() { close(); }

void PulseOutput::close() {
    pa_threaded_mainloop_lock(link_.loop());
    if (!closed_) {
        closed_ = true;
        link_.removeListener(this);
        dropStream();
        if (topUp_) {
            pa_threaded_mainloop_get_api(link_.loop())->time_free(topUp_);
            topUp_ = nullptr;
        }
    }
    pa_threaded_mainloop_unlock(link_.loop());
}

void PulseOutput::stopped() {
    pa_threaded_mainloop_lock(link_.loop());
    if (!closed_ && streamReady_ && !corked_) {
        // The fade and the silence after it are written over what is queued.
        startOver();
    }
    pa_threaded_mainloop_unlock(link_.loop());
}

void PulseOutput::volumeChanged(Stream& stream) {
    pa_threaded_mainloop_lock(link_.loop());
    if (!closed_ && streamReady_ && !corked_) {
        const std::size_t frames = rewritableFrames();
        if (frames > 0) rewrite(mixer_.rewriteVolume(stream, rewrite_.data(), frames));
    }
    pa_threaded_mainloop_unlock(link_.loop());
}

void PulseOutput::played(bool alone) {
    pa_threaded_mainloop_lock(link_.loop());
    if (closed_) {
        pa_threaded_mainloop_unlock(link_.loop());
        return;
    }
    const bool connected = link_.readyContext() != nullptr;
    // The play sounds once the new stream is ready.
    if (reopenWhenIdle_ && corked_) reopen();
    if (streamReady_) {
        if (corked_) {
            // The queue was emptied when the stream was corked.
            startOver();
            cork(false);
        } else if (alone) {
            // Only a tail is queued: start the new sound now rather than behind it.
            startOver();
        } else if (mixer_.hasNewStreams()) {
            // Another sound goes on: the new one joins it near the read position.
            rewrite(mixer_.rewriteWithNewStreams(rewrite_.data(), rewritableFrames()));
        }
    }
    pa_threaded_mainloop_unlock(link_.loop());
    // No server: the play stays quiet, but look for one now instead of at the next retry.
    if (!connected) link_.hurry();
}

void PulseOutput::serverReady() {
    if (!closed_ && !stream_) open();
}

void PulseOutput::serverLost() {
    dropStream();
    // Whatever was playing went with the server.
    mixer_.endAll();
}

void PulseOutput::sinkAdded(const std::string& name) {
    if (closed_) return;
    if (!stream_) {
        open();
        return;
    }
    if (sinkName_.empty() || name != sinkName_ || !streamReady_) return;
    const char* current = pa_stream_get_device_name(stream_);
    if (current && sinkName_ == current) return;
    // The chosen sink is back: the stream goes home from wherever the server had moved it. It
    // is made anew there rather than moved, since servers remember a move asked for by a
    // client as the place for every later stream of this program, "Default" ones included.
    // A clip still playing finishes where it is; the next play finds the stream at home.
    if (corked_)
        reopen();
    else
        reopenWhenIdle_ = true;
}

void PulseOutput::chosenSinkMade() {
    pa_threaded_mainloop_lock(link_.loop());
    // A stream asked for before the sink was there has failed, is failing or was placed
    // elsewhere by the server (which may still report the name asked for): it is made anew.
    // One playing already goes home once idle.
    if (!closed_ && link_.readyContext()) {
        if (!stream_ || corked_)
            reopen();
        else
            reopenWhenIdle_ = true;
    }
    pa_threaded_mainloop_unlock(link_.loop());
}

void PulseOutput::reopen() {
    reopenWhenIdle_ = false;
    dropStream();
    open();
}

void PulseOutput::open() { openOn(sinkName_.empty() ? nullptr : sinkName_.c_str()); }

void PulseOutput::openOn(const char* sink) {
    pa_context* context = link_.readyContext();
    if (!context || stream_) return;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Clips");
    stream_ = pa_stream_new_with_proplist(context, "Clips", &sampleFormat_, nullptr, props);
    pa_proplist_free(props);
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, &PulseOutput::onState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::onWrite, this);
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    // An output that must never sound elsewhere is not moved by the server either (PipeWire
    // places a stream whose sink is missing on the default one).
    if (!fallBackToDefault_ && sink)
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
    corked_ = true;
    streamReady_ = false;
    onChosen_ = sink != nullptr;
    if (pa_stream_connect_playback(stream_, sink, &attr_, flags, nullptr, nullptr) < 0)
        dropStream();
}

void PulseOutput::dropStream() {
    if (stream_) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        if (pa_stream_get_state(stream_) == PA_STREAM_CREATING) {
            // The server has not answered yet, and a stream cannot be taken down before it
            // has: that is done when the answer comes, with no tie to this output left.
            pa_stream_set_state_callback(stream_, &PulseOutput::onLeftState, nullptr);
        } else {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        stream_ = nullptr;
    }
    streamReady_ = false;
    corked_ = true;
    quietBytes_ = 0;
    mixer_.forgetHistory();
}

void PulseOutput::onState(pa_stream* s, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            out->streamReady_ = true;
            // Plays that came in while there was no stream sound now, unless they are old.
            out->mixer_.dropPlaysOlderThan(kLatePlay);
            if (out->mixer_.busy()) {
                out->startOver();
                out->cork(false);
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: {
            const bool wasReady = out->streamReady_;
            const bool wasOnChosen = out->onChosen_;
            out->dropStream();
            if (wasReady) out->mixer_.endAll();
            if (!out->link_.readyContext()) break;
            if (!wasReady && wasOnChosen) {
                // The chosen sink is missing: the default until it returns, if that is wanted.
                if (out->fallBackToDefault_) out->openOn(nullptr);
            } else if (wasReady)
                out->open();  // the server took the stream away: make it again
            break;
        }
        default:
            break;
    }
}

void PulseOutput::onLeftState(pa_stream* s, void*) {
    pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) {
        pa_stream_disconnect(s);
    } else if (!PA_STREAM_IS_GOOD(state)) {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
    }
}

void PulseOutput::onWrite(pa_stream*, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    // A corked stream is fed again by the next play.
    if (out->corked_ || !out->streamReady_) return;
    // The server asks once its queue runs short, which it knows best after a wait of its own
    // (its read position ran on through silence); then the queue is topped up as ever.
    out->write(bytes, false);
    out->fill();
}

void PulseOutput::fill() {
    const std::size_t queued = queuedFrames();
    if (queued + periodFrames_ <= queueFrames_) write((queueFrames_ - queued) * frameBytes_, false);
    if (quietBytes_ >= corkAfterBytes_) cork(true);
}

void PulseOutput::write(std::size_t bytes, bool over) {
    std::size_t left = bytes - bytes % frameBytes_;
    bool first = true;
    while (left > 0) {
        void* data = nullptr;
        std::size_t n = left;
        if (pa_stream_begin_write(stream_, &data, &n) < 0 || !data) break;
        n = std::min(n, left);
        n -= n % frameBytes_;
        if (n == 0) {
            pa_stream_cancel_write(stream_);
            break;
        }
        const bool mixed = mixer_.render(static_cast<float*>(data), n / frameBytes_);
        quietBytes_ = mixed ? 0 : quietBytes_ + n;
        if (first && over) {
            // The server's read position is where this lands: the clock of the queue.
            anchorFrames_ = writtenFrames_;
            anchorTime_ = std::chrono::steady_clock::now();
        }
        pa_stream_write(stream_, data, n, nullptr, 0,
                        first && over ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
        writtenFrames_ += n / frameBytes_;
        first = false;
        left -= n;
    }
    mixer_.announceStarted();
}

void PulseOutput::startOver() {
    write(firstWriteBytes_, true);
    // The rest of the queue is written by this thread's main loop, after the part above has
    // gone out: a time event runs only in a loop iteration after the writes were sent.
    scheduleTopUp(pa_rtclock_now());
}

void PulseOutput::scheduleTopUp(pa_usec_t at) {
    pa_context* context = link_.readyContext();
    if (!context) return;
    if (topUp_)
        pa_context_rttime_restart(context, topUp_, at);
    else
        topUp_ = pa_context_rttime_new(context, at, &PulseOutput::onTopUp, this);
}

void PulseOutput::onTopUp(pa_mainloop_api* api, pa_time_event* e, const struct timeval*,
                          void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    api->time_restart(e, nullptr);
    if (out->closed_ || !out->streamReady_ || out->corked_) return;
    // Far beyond what the server asks for: it asks only once the queue runs short.
    out->fill();
    if (!out->corked_) out->scheduleTopUp(pa_rtclock_now() + out->topUpEvery_);
}

std::size_t PulseOutput::queuedFrames() const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - anchorTime_).count();
    const auto read = anchorFrames_ + static_cast<std::uint64_t>(elapsed * rate_);
    return writtenFrames_ > read ? static_cast<std::size_t>(writtenFrames_ - read) : 0;
}

std::size_t PulseOutput::rewritableFrames() const {
    const std::uint64_t margin = kRewriteMarginPeriods * periodFrames_;
    const std::uint64_t queued = queuedFrames();
    if (queued <= margin) return 0;
    // From the first whole period after the margin, counted from where the last write from the
    // read position began: plays made one right after the other start a whole number of
    // periods apart, whenever this thread gets to them, as in an output that mixes by periods.
    const std::uint64_t earliest = writtenFrames_ - queued + margin;
    const std::uint64_t periods = (earliest - anchorFrames_ + periodFrames_ - 1) / periodFrames_;
    const std::uint64_t from = anchorFrames_ + periods * periodFrames_;
    return from < writtenFrames_ ? static_cast<std::size_t>(writtenFrames_ - from) : 0;
}

void PulseOutput::rewrite(std::size_t frames) {
    if (frames == 0) return;
    // Over the newest frames, in place: the write position ends where it was.
    const std::size_t bytes = frames * frameBytes_;
    pa_stream_write(stream_, rewrite_.data(), bytes, nullptr, -static_cast<std::int64_t>(bytes),
                    PA_SEEK_RELATIVE);
    mixer_.announceStarted();
}

void PulseOutput::flush() {
    done(pa_stream_flush(stream_, nullptr, nullptr));
    mixer_.forgetHistory();
    quietBytes_ = 0;
}

void PulseOutput::cork(bool corked) {
    done(pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
    // Nothing queued is kept across a pause: the next play starts from an empty buffer.
    if (corked) {
        flush();
        if (topUp_) pa_threaded_mainloop_get_api(link_.loop())->time_restart(topUp_, nullptr);
    }
    corked_ = corked;
    quietBytes_ = 0;
}

}  // namespace audiolib
