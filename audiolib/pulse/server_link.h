#pragma once
// The one connection to the sound server (PulseAudio, or PipeWire through pipewire-pulse): a
// libpulse threaded main loop and its context. It connects on first use and, whenever the
// server goes away, tries again by itself until one answers on the same address, so a server
// restarted, crashed or started after us is found without anyone asking. While connected and
// idle it costs nothing: no timers run, only the server's notices about sinks wake it.
//
// The main loop's lock is the outputs' lock (audiolib/backend.h): code on the main loop thread
// runs with it held and never takes the library's.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audiolib/backend.h"

namespace audiolib {

class ServerLink {
  public:
    // Told about the server, on the main loop thread with its lock held.
    class Listener {
      public:
        virtual void serverReady() = 0;
        // The connection broke; every stream of it is gone.
        virtual void serverLost() = 0;
        virtual void sinkAdded(const std::string& name) = 0;

      protected:
        ~Listener() = default;
    };

    using Answer = Backend::Answer;

    // The one link, started on first call. Never destroyed, so threads still calling in while
    // the process exits find it intact.
    static ServerLink& instance();

    // The server's sinks in its own order. False at once when no server is connected, and
    // after `timeout` when the server does not answer.
    bool fetchSinks(std::vector<SinkInfo>& sinks, std::chrono::milliseconds timeout);
    // Whether the sink exists (empty name: the server's default sink), and its rate. Unknown
    // at once when no server is connected, or after `timeout`.
    Answer lookUpSink(const std::string& name, std::uint32_t& rate,
                      std::chrono::milliseconds timeout);
    // Runs `work` under the main loop's lock with the connected context, after waiting up to
    // `timeout` for a connection under way. False, without running it, when none is there.
    bool withContext(const std::function<void(pa_threaded_mainloop*, pa_context*)>& work,
                     std::chrono::milliseconds timeout);
    // Starts a connection attempt now rather than at the next retry (a play came in while
    // disconnected). Never waits for the server.
    void hurry();
    // Keeps the main loop thread busy for `time` from the next loop iteration on, as a
    // preemption would (for tests). Returns at once.
    void holdThread(std::chrono::milliseconds time);

    // The main loop, for callers that work on streams of this connection under its lock.
    pa_threaded_mainloop* loop() const { return loop_; }
    // Under the main loop's lock: the context when it is connected, else nullptr.
    pa_context* readyContext() const;
    // Under the main loop's lock: the open outputs.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // How many connections were made so far (for tests).
    std::uint64_t connections() const;

  private:
    struct Request;
    ServerLink();
    // Waits while a connection attempt is under way, at most until the deadline.
    void settle(std::chrono::steady_clock::time_point deadline);
    void setAttempting(bool attempting);
    void connect();
    // Connects now unless an attempt is under way (main loop's lock held).
    void tryNow();
    void dropContext();
    void scheduleRetry(std::chrono::milliseconds delay);
    void finish(Request* request, bool ok);
    std::shared_ptr<Request> begin();
    // Sends one question on the connected context and waits for its answer; nullptr when no
    // server is connected or none answered within `timeout`.
    std::shared_ptr<Request> ask(std::chrono::milliseconds timeout,
                                 const std::function<pa_operation*(pa_context*, Request*)>& issue);
    bool await(const std::shared_ptr<Request>& request,
               std::chrono::steady_clock::time_point deadline);
    static void onContextState(pa_context* c, void* self);
    static void onSubscription(pa_context* c, pa_subscription_event_type_t type,
                               std::uint32_t index, void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv,
                        void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    // Main loop state, under its lock.
    pa_context* context_ = nullptr;
    bool ready_ = false;
    pa_time_event* retry_ = nullptr;
    std::chrono::milliseconds backoff_{0};
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::vector<Listener*> listeners_;
    std::uint64_t connections_ = 0;
    std::vector<std::shared_ptr<Request>> pending_;
    // Whether a connection attempt is under way; its own lock, so askers can wait on it with a
    // time limit.
    std::mutex attemptMutex_;
    std::condition_variable attemptSettled_;
    bool attempting_ = false;
};

}  // namespace audiolib
