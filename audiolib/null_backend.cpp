/*
 * Outputs that sound nowhere: each one logs every notice from the library, noting whether the
 * calling thread held the output's lock, and mixes frames through pull when asked. When clocked, a
 * thread of the output does the pulling instead. It waits while nothing plays, is woken by played,
 * renders one period per round until a block comes out silent, and is joined by close. The backend
 * keeps raw pointers to the outputs it opened, and each output removes its own pointer when
 * destroyed. A hold asked for through holdThread delays only the next round of each clocked
 * output.
 */
#include "audiolib/null_backend.h"

#include <algorithm>
#include <utility>

#include "audiolib/mixer.h"

namespace audiolib {

NullOutput::NullOutput(NullBackend& backend, std::string sink, Mixer& mixer, bool clocked)
    : backend_(backend), sink_(std::move(sink)), mixer_(mixer) {
    // Started in the body, after every member initializer has run, so the mutexes and the
    // condition variable exist before clock touches them.
    if (clocked) thread_ = std::thread([this] { clock(); });
}

NullOutput::~NullOutput() {
    // Joins the clock thread first, so no pull reaches the mixer while the backend still lists
    // this output.
    close();
    backend_.forget(this);
}

void NullOutput::lock() {
    mutex_.lock();
    // owner_ and depth_ follow the recursive mutex: nested lock calls raise depth_, and only the
    // outermost unlock clears owner_.
    owner_.store(std::this_thread::get_id());
    ++depth_;
}

void NullOutput::unlock() {
    if (--depth_ == 0) owner_.store(std::thread::id{});
    mutex_.unlock();
}

void NullOutput::notice(Event event) {
    // Another thread holding the lock still counts as false here.
    const bool locked = owner_.load() == std::this_thread::get_id();
    std::lock_guard lock(stateMutex_);
    notices_.push_back(Notice{event, locked});
}

std::vector<NullOutput::Notice> NullOutput::notices() {
    std::lock_guard lock(stateMutex_);
    return notices_;
}

void NullOutput::played(bool alone) {
    notice(alone ? Event::PlayedAlone : Event::PlayedBeside);
    std::lock_guard lock(stateMutex_);
    running_ = true;
    wake_.notify_all();
}

void NullOutput::stopped() { notice(Event::Stopped); }

void NullOutput::volumeChanged(Stream&) { notice(Event::VolumeChanged); }

void NullOutput::chosenSinkMade() { notice(Event::ChosenSinkMade); }

void NullOutput::close() {
    {
        std::lock_guard lock(stateMutex_);
        closed_ = true;
        wake_.notify_all();
    }
    // Joined outside stateMutex_, since clock takes that mutex on every round.
    if (thread_.joinable()) thread_.join();
}

bool NullOutput::running() {
    std::lock_guard lock(stateMutex_);
    return running_;
}

bool NullOutput::pull(float* out, std::size_t frames) {
    lock();
    const bool mixed = mixer_.render(out, frames);
    // Announced while the output's lock is still held, just as the render was.
    mixer_.announceStarted();
    unlock();
    return mixed;
}

void NullOutput::clock() {
    const OutputFormat format = mixer_.format();
    const auto period = static_cast<std::size_t>(backend_.periodFramesFor(format.rate));
    // At 48000 Hz: the period is 480 frames, and every is 1,000,000 × 480 / 48000 = 10000 µs.
    const auto every =
        std::chrono::microseconds(1'000'000 * static_cast<long long>(period) / format.rate);
    std::vector<float> block(period * static_cast<std::size_t>(format.channels));
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(stateMutex_);
            if (!running_) {
                wake_.wait(lock, [&] { return closed_ || running_; });
                // Restarted from now, so time spent idle does not produce a burst of catch-up
                // rounds.
                next = std::chrono::steady_clock::now();
            }
            // Paces each round, and returns as soon as close sets closed_.
            if (wake_.wait_until(lock, next, [&] { return closed_; })) return;
        }
        // next is not moved by the hold, so the rounds after it skip their wait until next catches
        // up with the clock.
        std::this_thread::sleep_for(backend_.takeHold());
        next += every;
        // Once a block comes out silent, nothing is left to play: the clock stops.
        if (pull(block.data(), period)) {
            soundFrames_ += period;
        } else {
            std::lock_guard lock(stateMutex_);
            running_ = false;
        }
    }
}

std::vector<NullOutput*> NullBackend::outputs() {
    std::lock_guard lock(mutex_);
    return outputs_;
}

NullOutput* NullBackend::newestOutput() {
    std::lock_guard lock(mutex_);
    return outputs_.empty() ? nullptr : outputs_.back();
}

void NullBackend::forget(NullOutput* output) {
    std::lock_guard lock(mutex_);
    std::erase(outputs_, output);
}

// 44100 Hz gives 441 frames; any rate below 200 gives 1.
int NullBackend::periodFramesFor(int rate) const { return std::max(1, rate / 100); }

bool NullBackend::listSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds) {
    // With no sinks configured, it answers as a missing server does.
    if (options_.sinks.empty()) return false;
    sinks = options_.sinks;
    return true;
}

Backend::Answer NullBackend::lookUpSink(const std::string& name, std::uint32_t& rate,
                                        std::chrono::milliseconds) {
    if (name.empty()) {
        // May be 0.
        rate = options_.defaultRate;
        return Answer::Yes;
    }
    for (const SinkInfo& sink : options_.sinks)
        if (sink.name == name) {
            rate = sink.rate;
            return Answer::Yes;
        }
    return Answer::No;
}

std::unique_ptr<Output> NullBackend::openOutput(const std::string& sink, Mixer& mixer) {
    // When clocked, the output's thread is already running before the output is listed.
    auto output = std::make_unique<NullOutput>(*this, sink, mixer, options_.clocked);
    std::lock_guard lock(mutex_);
    outputs_.push_back(output.get());
    return output;
}

std::unique_ptr<Output> NullBackend::openVirtualMicOutput(Mixer& mixer) {
    return openOutput("virtual microphone", mixer);
}

}  // namespace audiolib
