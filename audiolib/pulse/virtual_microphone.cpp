#include "audiolib/pulse/virtual_microphone.h"

#include <algorithm>
#include <cstring>

#include "audiolib/log.h"

namespace audiolib {
static_assert(kNoModule == PA_INVALID_INDEX);

namespace {

// Latency of the voice path; short enough for a call, long enough that a busy server does not
// make the loopback underrun.
constexpr int kLoopbackLatencyMs = 20;
// How long one question to the server may take before we give up on it.
constexpr pa_usec_t kAnswerTimeoutUs = 2 * PA_USEC_PER_SEC;

std::string ownerTag() { return std::string(kOwnerProperty) + "=" + kOwnerValue; }

struct IndexResult {
    pa_threaded_mainloop* loop;
    std::uint32_t index = PA_INVALID_INDEX;
};

struct ModuleListResult {
    pa_threaded_mainloop* loop;
    std::vector<std::uint32_t> tagged;
};

struct ServerInfoResult {
    pa_threaded_mainloop* loop;
    std::string defaultSource;
};

void signalLoop(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

}  // namespace

VirtualMicrophone::VirtualMicrophone(pa_threaded_mainloop* loop, pa_context* context)
    : loop_(loop), context_(context) {}

void VirtualMicrophone::waitFor(pa_operation* operation) {
    if (!operation) return;
    // Woken when the answer comes, when the operation is cancelled (the connection broke) and
    // at the deadline, so a server that stops answering cannot hold the caller.
    auto wake = [](pa_operation*, void* loop) {
        signalLoop(static_cast<pa_threaded_mainloop*>(loop));
    };
    pa_operation_set_state_callback(operation, wake, loop_);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct Deadline {
        pa_threaded_mainloop* loop;
        bool passed = false;
    } deadline{loop_};
    auto expire = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* d = static_cast<Deadline*>(data);
        d->passed = true;
        signalLoop(d->loop);
    };
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kAnswerTimeoutUs);
    pa_time_event* timer = api->time_new(api, &when, expire, &deadline);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && !deadline.passed)
        pa_threaded_mainloop_wait(loop_);
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    api->time_free(timer);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
}

std::uint32_t VirtualMicrophone::load(const char* name, const std::string& arguments) {
    IndexResult result{loop_};
    auto done = [](pa_context*, std::uint32_t index, void* data) {
        auto* r = static_cast<IndexResult*>(data);
        r->index = index;
        signalLoop(r->loop);
    };
    waitFor(pa_context_load_module(context_, name, arguments.c_str(), done, &result));
    return result.index;
}

void VirtualMicrophone::unload(std::uint32_t index) {
    if (index == PA_INVALID_INDEX) return;
    auto done = [](pa_context*, int, void* data) {
        signalLoop(static_cast<pa_threaded_mainloop*>(data));
    };
    waitFor(pa_context_unload_module(context_, index, done, loop_));
}

std::vector<std::uint32_t> VirtualMicrophone::taggedModules() {
    ModuleListResult result{loop_, {}};
    auto each = [](pa_context*, const pa_module_info* info, int eol, void* data) {
        auto* r = static_cast<ModuleListResult*>(data);
        if (eol != 0) {
            signalLoop(r->loop);
            return;
        }
        if (info && info->argument && std::strstr(info->argument, ownerTag().c_str()))
            r->tagged.push_back(info->index);
    };
    waitFor(pa_context_get_module_info_list(context_, each, &result));
    return result.tagged;
}

int VirtualMicrophone::removeLeftovers() {
    const std::vector<std::uint32_t> tagged = taggedModules();
    // The loopback and the source hang on the sink: unload the newest first.
    for (auto it = tagged.rbegin(); it != tagged.rend(); ++it) unload(*it);
    waitUntilGone(tagged);
    return static_cast<int>(tagged.size());
}

void VirtualMicrophone::removeLeftoversUnawaited(pa_context* context) {
    // Collected first and unloaded newest first, as removeLeftovers() does: the loopback and
    // the source hang on the sink. Kept for the process, not per call: a listing the broken
    // connection never answers leaves nothing behind to free.
    static auto* tagged = new std::vector<std::uint32_t>;
    tagged->clear();
    auto each = [](pa_context* c, const pa_module_info* info, int eol, void*) {
        if (eol == 0) {
            if (info && info->argument && std::strstr(info->argument, ownerTag().c_str()))
                tagged->push_back(info->index);
            return;
        }
        if (eol > 0 && !tagged->empty()) {
            audioLog("removing %zu virtual microphone modules left by an earlier run",
                     tagged->size());
            for (auto it = tagged->rbegin(); it != tagged->rend(); ++it)
                if (pa_operation* op = pa_context_unload_module(c, *it, nullptr, nullptr))
                    pa_operation_unref(op);
        }
        tagged->clear();
    };
    if (pa_operation* op = pa_context_get_module_info_list(context, each, nullptr))
        pa_operation_unref(op);
}

void VirtualMicrophone::waitUntilGone(const std::vector<std::uint32_t>& modules) {
    // The server acknowledges an unload before it has done it; each listing is a round trip
    // that lets it get there. Bounded, so a server that never does cannot hold us.
    for (int round = 0; round < 200 && !modules.empty(); ++round) {
        const std::vector<std::uint32_t> now = taggedModules();
        bool any = false;
        for (std::uint32_t index : modules)
            for (std::uint32_t present : now) any = any || present == index;
        if (!any || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return;
    }
}

std::string VirtualMicrophone::defaultSourceName() {
    ServerInfoResult result{loop_, {}};
    auto done = [](pa_context*, const pa_server_info* info, void* data) {
        auto* r = static_cast<ServerInfoResult*>(data);
        if (info && info->default_source_name) r->defaultSource = info->default_source_name;
        signalLoop(r->loop);
    };
    waitFor(pa_context_get_server_info(context_, done, &result));
    return result.defaultSource;
}

bool VirtualMicrophone::usableMicrophone(const std::string& microphone) {
    if (microphone.empty() || microphone == kVirtualMicSourceName ||
        microphone == std::string(kVirtualMicSinkName) + ".monitor")
        return false;
    struct Found {
        pa_threaded_mainloop* loop;
        bool found = false;
    } result{loop_};
    auto each = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* r = static_cast<Found*>(data);
        if (eol != 0) {
            signalLoop(r->loop);
            return;
        }
        // A source of a set left by a crash carries the tag whatever its name.
        if (info && !isVirtualMicObject(info->proplist)) r->found = true;
    };
    waitFor(pa_context_get_source_info_by_name(context_, microphone.c_str(), each, &result));
    return result.found;
}

std::string VirtualMicrophone::firstRealSource() {
    struct First {
        pa_threaded_mainloop* loop;
        std::string name;
    } result{loop_, {}};
    auto each = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* r = static_cast<First*>(data);
        if (eol != 0) {
            signalLoop(r->loop);
            return;
        }
        if (!info || !info->name || !r->name.empty()) return;
        if (info->monitor_of_sink != PA_INVALID_INDEX || isVirtualMicObject(info->proplist) ||
            std::strcmp(info->name, kVirtualMicSourceName) == 0)
            return;
        r->name = info->name;
    };
    waitFor(pa_context_get_source_info_list(context_, each, &result));
    return result.name;
}

std::string VirtualMicrophone::microphoneFor(const std::string& defaultSource) {
    // A leftover of a crashed run can have become the default; taking it (or our own source,
    // or our sink's monitor) would loop the clips into themselves and leave the voice out.
    if (usableMicrophone(defaultSource)) return defaultSource;
    std::string real = firstRealSource();
    if (!real.empty())
        audioLog("default source %s is not a microphone; looping in %s instead",
                 defaultSource.empty() ? "(none)" : defaultSource.c_str(), real.c_str());
    return real;
}

std::string VirtualMicrophone::microphoneOfNow() { return microphoneFor(defaultSourceName()); }

bool VirtualMicrophone::createWithoutVoice(VirtualMicModules& made, int rateHz) {
    made = VirtualMicModules{};
    removeLeftovers();
    const std::string tag = ownerTag();
    made.sink =
        load("module-null-sink",
             std::string("sink_name=") + kVirtualMicSinkName + " rate=" + std::to_string(rateHz) +
                 " sink_properties='device.description=\"Zorvan虚拟麦克风混音\" " + tag + "'");
    if (made.sink != PA_INVALID_INDEX)
        made.source =
            load("module-remap-source", std::string("master=") + kVirtualMicSinkName + ".monitor" +
                                            " source_name=" + kVirtualMicSourceName +
                                            " source_properties='device.description=\"" +
                                            kVirtualMicSourceDescription + "\" " + tag + "'");
    if (!made.complete()) {
        remove(made);
        made = VirtualMicModules{};
        return false;
    }
    return true;
}

bool VirtualMicrophone::addVoice(VirtualMicModules& made, const std::string& microphone) {
    const std::string tag = ownerTag();
    made.loopback =
        load("module-loopback", "source=" + microphone + " sink=" + kVirtualMicSinkName +
                                    " latency_msec=" + std::to_string(kLoopbackLatencyMs) +
                                    " source_dont_move=true sink_dont_move=true" +
                                    " sink_input_properties='" + tag + "'" +
                                    " source_output_properties='" + tag + "'");
    return made.loopback != PA_INVALID_INDEX;
}

void VirtualMicrophone::restartSinkClock() {
    // PipeWire's null sinks follow the graph's clock and render nothing ahead; a suspend there
    // only disturbs the streams on them.
    struct Name {
        pa_threaded_mainloop* loop;
        std::string server;
    } name{loop_, {}};
    auto info = [](pa_context*, const pa_server_info* i, void* data) {
        auto* n = static_cast<Name*>(data);
        if (i && i->server_name) n->server = i->server_name;
        signalLoop(n->loop);
    };
    waitFor(pa_context_get_server_info(context_, info, &name));
    if (name.server.empty() || name.server.find("PipeWire") != std::string::npos) return;
    auto done = [](pa_context*, int, void* loop) {
        signalLoop(static_cast<pa_threaded_mainloop*>(loop));
    };
    for (int suspend : {1, 0})
        waitFor(
            pa_context_suspend_sink_by_name(context_, kVirtualMicSinkName, suspend, done, loop_));
}

bool VirtualMicrophone::create(VirtualMicModules& made, int rateHz, std::string* microphone) {
    // The microphone is whatever the server calls the default source now, taken before any
    // source of ours comes or goes (the server picks a new default when its default goes).
    const std::string defaultSource = defaultSourceName();
    if (microphone) microphone->clear();
    if (!createWithoutVoice(made, rateHz)) return false;
    // Without a microphone the call hears the clips only; that is still a working virtual
    // microphone.
    const std::string voice = microphoneFor(defaultSource);
    if (voice.empty()) {
        restartSinkClock();
        return true;
    }
    if (!addVoice(made, voice)) {
        remove(made);
        made = VirtualMicModules{};
        return false;
    }
    if (microphone) *microphone = voice;
    restartSinkClock();
    return true;
}

void VirtualMicrophone::remove(const VirtualMicModules& made) {
    const std::vector<std::uint32_t> tagged = taggedModules();
    std::vector<std::uint32_t> unloaded;
    for (std::uint32_t index : {made.loopback, made.source, made.sink})
        if (index != PA_INVALID_INDEX &&
            std::find(tagged.begin(), tagged.end(), index) != tagged.end()) {
            unload(index);
            unloaded.push_back(index);
        }
    waitUntilGone(unloaded);
}

bool isVirtualMicObject(const pa_proplist* properties) {
    if (!properties) return false;
    const char* value = pa_proplist_gets(properties, kOwnerProperty);
    return value && std::strcmp(value, kOwnerValue) == 0;
}

}  // namespace audiolib
