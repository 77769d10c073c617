/*
 * Keeps one libpulse threaded main loop and one context alive, reconnecting through a single retry
 * timer whose delay doubles from 100 ms up to 1 s. Other threads ask the server questions through
 * ask(): withContext() starts or awaits a connection attempt, begin() registers a Request in
 * pending_, the libpulse callback fills it and calls finish(), and await() blocks on the Request's
 * condition variable. Every listener is told about readiness, loss and new sinks from the loop
 * thread. All main loop fields are touched only under the loop's lock, except attempting_, which
 * has its own mutex so waiters need not hold the loop.
 */
#include "audiolib/pulse/server_link.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "audiolib/log.h"
#include "audiolib/pulse/realtime.h"
#include "audiolib/pulse/virtual_microphone.h"

namespace audiolib {
namespace {
// First retry soon after the server went away (a restart takes a moment), then less often.
constexpr std::chrono::milliseconds kFirstRetry{100};
// Ceiling of the doubling retry delay, also used when a context cannot even be created.
constexpr std::chrono::milliseconds kMaxRetry{1000};
// Shortest time between two attempts started by tryNow().
constexpr std::chrono::milliseconds kMinGap{50};
// Real-time priority asked for by the thread that feeds the server: PulseAudio's own for its
// clients, below what sound servers give their own threads.
constexpr int kRealtimePriority = 5;

// On the main loop thread, once, before it does anything else.
void becomeRealtime(pa_threaded_mainloop*, void*) {
    const RealtimeResult result = makeThisThreadRealtime(kRealtimePriority);
    // A refusal is only logged; the thread then works at normal priority.
    if (result.granted)
        audioLog("server thread at real-time priority %d (%s)", result.priority,
                 result.how.c_str());
    else
        audioLog("server thread at normal priority: %s", result.how.c_str());
}

// The milliseconds travel as an integer inside the user-data pointer, so nothing is allocated or
// freed for it.
void sleepFor(pa_threaded_mainloop*, void* ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(ms)));
}
}  // namespace

// One question to the server, answered on the main loop thread and awaited by the asker.
struct ServerLink::Request {
    // Lets the static libpulse callbacks, which only get the Request pointer, reach pending_ and
    // finish().
    ServerLink* link = nullptr;
    std::mutex mutex;
    std::condition_variable answered;
    // Both are set together under `mutex`; `ok` stays false when the connection dropped or the
    // operation could not be sent.
    bool done = false;
    bool ok = false;
    // Answers, written on the main loop thread before `done` is set.
    std::vector<SinkInfo> sinks;
    // Set only by lookUpSink, when the server answered that the sink does not exist.
    bool missing = false;
    std::uint32_t rate = 0;
};

// The function-local static is initialised once even if several threads make the first call at the
// same time.
ServerLink& ServerLink::instance() {
    static ServerLink* link = new ServerLink;
    return *link;
}

ServerLink::ServerLink() {
    loop_ = pa_threaded_mainloop_new();
    api_ = pa_threaded_mainloop_get_api(loop_);
    pa_threaded_mainloop_set_name(loop_, "audio-server");
    pa_threaded_mainloop_start(loop_);
    // Taken after the thread is started, because queuing work and connecting both touch state the
    // loop thread reads.
    pa_threaded_mainloop_lock(loop_);
    // Like every call into the loop from outside, under its lock; the work runs without it.
    pa_threaded_mainloop_once_unlocked(loop_, &becomeRealtime, nullptr);
    // With the loop already running, the context's state callbacks can start arriving as soon as
    // the lock is released.
    connect();
    pa_threaded_mainloop_unlock(loop_);
}

// ready_ is true only between PA_CONTEXT_READY and the next dropContext().
pa_context* ServerLink::readyContext() const { return ready_ ? context_ : nullptr; }

void ServerLink::addListener(Listener* listener) { listeners_.push_back(listener); }

// Removes every occurrence of the pointer.
void ServerLink::removeListener(Listener* listener) { std::erase(listeners_, listener); }

std::uint64_t ServerLink::connections() const {
    // connections_ is main loop state, so even a read needs the lock.
    pa_threaded_mainloop_lock(loop_);
    std::uint64_t n = connections_;
    pa_threaded_mainloop_unlock(loop_);
    return n;
}

void ServerLink::connect() {
    // A non-null context means an attempt is under way or a connection is up; either way nothing
    // is started.
    if (context_) return;
    // Stamped before anything can fail, so the kMinGap check in tryNow() also spaces out failed
    // creations.
    lastAttempt_ = std::chrono::steady_clock::now();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Soundboard");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "audio-x-generic");
    context_ = pa_context_new_with_proplist(api_, "Soundboard", props);
    pa_proplist_free(props);
    if (!context_) {
        scheduleRetry(kMaxRetry);
        return;
    }
    pa_context_set_state_callback(context_, &ServerLink::onContextState, this);
    pa_context_set_subscribe_callback(context_, &ServerLink::onSubscription, this);
    // Never start a server of our own: we follow whichever the user runs.
    setAttempting(true);
    // On immediate failure the delay doubles and is clamped: from 0 it becomes 100 ms, then 200,
    // 400, 800, and 1000 from then on.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        backoff_ = std::clamp(backoff_ * 2, kFirstRetry, kMaxRetry);
        scheduleRetry(backoff_);
    }
}

void ServerLink::dropContext() {
    if (context_) {
        // Callbacks are cleared before disconnecting, so the resulting state change cannot
        // re-enter onContextState for a context being freed.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    ready_ = false;
    // Wakes any settle() waiter, which will then find no ready context.
    setAttempting(false);
    // Questions in flight will not be answered by this connection.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& request : pending) {
        // Held while setting both flags, so await() never sees done without the matching ok.
        std::lock_guard lock(request->mutex);
        request->done = true;
        request->ok = false;
        request->answered.notify_all();
    }
}

void ServerLink::scheduleRetry(std::chrono::milliseconds delay) {
    timeval tv{};
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, pa_usec_t(delay.count()) * PA_USEC_PER_MSEC);
    // Only one retry timer exists: an armed one is moved to the new time rather than joined by a
    // second.
    if (retry_)
        api_->time_restart(retry_, &tv);
    else
        retry_ = api_->time_new(api_, &tv, &ServerLink::onRetry, this);
}

void ServerLink::onRetry(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self) {
    auto* link = static_cast<ServerLink*>(self);
    // Freed and cleared before connect(), so a failure inside it arms a fresh timer.
    api->time_free(e);
    link->retry_ = nullptr;
    link->connect();
}

void ServerLink::tryNow() {
    // Only between attempts; an attempt under way goes on. Many plays in a row while no
    // server is there make one attempt per short while, not one each.
    if (context_) return;
    const auto now = std::chrono::steady_clock::now();
    // Too soon after the last attempt: the timer fires when the gap is over, e.g. 20 ms after an
    // attempt it is set 30 ms ahead.
    if (now - lastAttempt_ < kMinGap) {
        scheduleRetry(
            std::chrono::duration_cast<std::chrono::milliseconds>(kMinGap - (now - lastAttempt_)));
        return;
    }
    // The pending retry is dropped because an attempt starts now.
    if (retry_) {
        api_->time_free(retry_);
        retry_ = nullptr;
    }
    connect();
}

void ServerLink::holdThread(std::chrono::milliseconds time) {
    pa_threaded_mainloop_lock(loop_);
    // Queuing needs the lock, but the sleep itself runs without it, so other threads can still
    // lock the loop meanwhile.
    pa_threaded_mainloop_once_unlocked(loop_, &sleepFor,
                                       reinterpret_cast<void*>(std::intptr_t(time.count())));
    pa_threaded_mainloop_unlock(loop_);
}

void ServerLink::hurry() {
    pa_threaded_mainloop_lock(loop_);
    tryNow();
    pa_threaded_mainloop_unlock(loop_);
}

void ServerLink::onContextState(pa_context* c, void* self) {
    auto* link = static_cast<ServerLink*>(self);
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            link->ready_ = true;
            link->setAttempting(false);
            // Resets the doubling, so a failure right after a later connection starts again from
            // the shortest delay.
            link->backoff_ = std::chrono::milliseconds(0);
            ++link->connections_;
            audioLog("connected to the sound server %s (%s, protocol %u)",
                     pa_context_get_server(c) ? pa_context_get_server(c) : "?",
                     pa_context_is_local(c) == 1 ? "local" : "remote",
                     pa_context_get_server_protocol_version(c));
            // Only sink events are subscribed to, so nothing else wakes the loop; the reply is not
            // awaited.
            if (pa_operation* op =
                    pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
                pa_operation_unref(op);
            // A crashed run's virtual microphone (with the loopback that keeps recording the
            // user's microphone) goes at the start, not only when the microphone is chosen again.
            if (link->connections_ == 1) VirtualMicrophone::removeLeftoversUnawaited(c);
            // A copy is iterated, because a listener may add or remove listeners from inside its
            // call.
            for (Listener* listener : std::vector(link->listeners_)) listener->serverReady();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            bool wasReady = link->ready_;
            link->dropContext();
            if (wasReady)
                for (Listener* listener : std::vector(link->listeners_)) listener->serverLost();
            link->backoff_ =
                wasReady ? kFirstRetry : std::clamp(link->backoff_ * 2, kFirstRetry, kMaxRetry);
            link->scheduleRetry(link->backoff_);
            break;
        }
        default:
            break;
    }
}

void ServerLink::onSubscription(pa_context* c, pa_subscription_event_type_t type,
                                std::uint32_t index, void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK ||
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW)
        return;
    // The event carries only an index, so the sink is looked up to learn its name; the end-of-list
    // and error calls carry no sink and are skipped.
    auto onInfo = [](pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* link = static_cast<ServerLink*>(self);
        if (eol == 0 && info)
            for (Listener* listener : std::vector(link->listeners_))
                listener->sinkAdded(info->name);
    };
    if (pa_operation* op = pa_context_get_sink_info_by_index(c, index, onInfo, self))
        pa_operation_unref(op);
}

// Waiters only wait for the attempt to end, so only that change notifies.
void ServerLink::setAttempting(bool attempting) {
    std::lock_guard lock(attemptMutex_);
    attempting_ = attempting;
    if (!attempting) attemptSettled_.notify_all();
}

void ServerLink::settle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(attemptMutex_);
    // Returns at once when no attempt is under way; the predicate also guards against spurious
    // wakeups.
    attemptSettled_.wait_until(lock, deadline, [&] { return !attempting_; });
}

// Must run under the loop's lock, since pending_ is main loop state.
std::shared_ptr<ServerLink::Request> ServerLink::begin() {
    auto request = std::make_shared<Request>();
    request->link = this;
    pending_.push_back(request);
    return request;
}

void ServerLink::finish(Request* request, bool ok) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const auto& r) { return r.get() == request; });
    // Already removed by dropContext(), which has answered it as failed.
    if (it == pending_.end()) return;
    // Holds the Request alive while it is erased from pending_ and its waiters are notified.
    std::shared_ptr<Request> keep = std::move(*it);
    pending_.erase(it);
    std::lock_guard lock(keep->mutex);
    keep->done = true;
    keep->ok = ok;
    keep->answered.notify_all();
}

bool ServerLink::await(const std::shared_ptr<Request>& request,
                       std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(request->mutex);
    request->answered.wait_until(lock, deadline, [&] { return request->done; });
    // On timeout done is false and the Request stays in pending_ until answered or dropped.
    return request->done && request->ok;
}

bool ServerLink::fetchSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds timeout) {
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* request = static_cast<Request*>(userdata);
        ServerLink* link = request->link;
        // Answers for a Request no longer in pending_, already finished or dropped, are ignored.
        bool known = std::any_of(link->pending_.begin(), link->pending_.end(),
                                 [&](const auto& r) { return r.get() == request; });
        if (!known) return;
        if (eol != 0) {
            // eol > 0 is the normal end of the list; a negative eol is a server error and fails
            // the request.
            link->finish(request, eol > 0);
            return;
        }
        if (!info) return;
        SinkInfo sink;
        sink.name = info->name ? info->name : "";
        // A missing or empty description falls back to the name.
        sink.description = info->description && *info->description ? info->description : sink.name;
        sink.rate = info->sample_spec.rate;
        // By name as well: a server may not hand the module's properties on to its sink.
        sink.virtualMic = isVirtualMicObject(info->proplist) || sink.name == kVirtualMicSinkName;
        request->sinks.push_back(std::move(sink));
    };
    auto request = ask(timeout, [&](pa_context* context, Request* r) {
        return pa_context_get_sink_info_list(context, onSink, r);
    });
    if (!request) return false;
    sinks = std::move(request->sinks);
    return true;
}

ServerLink::Answer ServerLink::lookUpSink(const std::string& name, std::uint32_t& rate,
                                          std::chrono::milliseconds timeout) {
    auto onSink = [](pa_context* c, const pa_sink_info* info, int eol, void* userdata) {
        auto* request = static_cast<Request*>(userdata);
        ServerLink* link = request->link;
        bool known = std::any_of(link->pending_.begin(), link->pending_.end(),
                                 [&](const auto& r) { return r.get() == request; });
        if (!known) return;
        if (eol < 0) {
            // "No such entity" is a valid answer (No) and finishes the request as ok; any other
            // error leaves it failed, which becomes Unknown.
            request->missing = pa_context_errno(c) == PA_ERR_NOENTITY;
            link->finish(request, request->missing);
        } else if (eol > 0) {
            link->finish(request, true);
        } else if (info) {
            request->rate = info->sample_spec.rate;
        }
    };
    auto request = ask(timeout, [&](pa_context* context, Request* r) {
        return pa_context_get_sink_info_by_name(
            context, name.empty() ? "@DEFAULT_SINK@" : name.c_str(), onSink, r);
    });
    if (!request) return Answer::Unknown;
    // Stays 0 when the sink is missing.
    rate = request->rate;
    return request->missing ? Answer::No : Answer::Yes;
}

bool ServerLink::withContext(const std::function<void(pa_threaded_mainloop*, pa_context*)>& work,
                             std::chrono::milliseconds timeout) {
    // Starts an attempt if disconnected; when already connected, settle() returns at once.
    hurry();
    settle(std::chrono::steady_clock::now() + timeout);
    pa_threaded_mainloop_lock(loop_);
    pa_context* context = readyContext();
    if (context) work(loop_, context);
    pa_threaded_mainloop_unlock(loop_);
    return context != nullptr;
}

std::shared_ptr<ServerLink::Request> ServerLink::ask(
    std::chrono::milliseconds timeout,
    const std::function<pa_operation*(pa_context*, Request*)>& issue) {
    // One deadline for both waits: with a 500 ms timeout and 300 ms spent connecting, 200 ms
    // remain for the answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::shared_ptr<Request> request;
    withContext(
        [&](pa_threaded_mainloop*, pa_context* context) {
            request = begin();
            if (pa_operation* op = issue(context, request.get()))
                pa_operation_unref(op);
            else
                finish(request.get(), false);
        },
        timeout);
    if (!request || !await(request, deadline)) return nullptr;
    return request;
}

}  // namespace audiolib
