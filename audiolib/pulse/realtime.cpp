#include "audiolib/pulse/realtime.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace audiolib {
namespace {
constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
// The longest a real-time thread of ours may run without sleeping before the kernel warns it
// (SIGXCPU): far beyond anything the server thread does at once, and what RealtimeKit allows.
constexpr rlim_t kRtTimeUsec = 200000;
constexpr int kBusTimeoutMs = 1000;

bool setDirectly(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // Threads and processes started from here do not inherit it.
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

// Caps the CPU time a real-time thread may take without blocking; RealtimeKit insists on it.
bool limitRealtimeCpu(rlim_t usec) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= usec && limit.rlim_cur <= usec)
        return true;
    limit.rlim_cur = limit.rlim_max = std::min<rlim_t>(usec, limit.rlim_max);
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// One integer property of RealtimeKit, or `fallback` when it cannot be read.
long long property(DBusConnection* bus, const char* name, long long fallback) {
    DBusMessage* call =
        dbus_message_new_method_call(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call) return fallback;
    const char* interface = kService;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, kBusTimeoutMs, &error);
    dbus_message_unref(call);
    long long value = fallback;
    if (reply) {
        DBusMessageIter iter, variant;
        if (dbus_message_iter_init(reply, &iter) &&
            dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&iter, &variant);
            const int type = dbus_message_iter_get_arg_type(&variant);
            if (type == DBUS_TYPE_INT32) {
                dbus_int32_t v = 0;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
            } else if (type == DBUS_TYPE_INT64) {
                dbus_int64_t v = 0;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
            }
        }
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    return value;
}

RealtimeResult askRealtimeKit(int priority) {
    RealtimeResult result;
    DBusError error;
    dbus_error_init(&error);
    // A private connection, closed again here: the library leaves no bus connection behind.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (!bus) {
        result.how = std::string("no system bus (") + (error.message ? error.message : "") + ")";
        dbus_error_free(&error);
        return result;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const long long maxPriority = property(bus, "MaxRealtimePriority", 0);
    const long long rtTimeMax = property(bus, "RTTimeUSecMax", 0);
    const int granted = static_cast<int>(std::min<long long>(priority, maxPriority));
    if (granted < 1) {
        result.how = "RealtimeKit not there or grants no priority";
    } else if (!limitRealtimeCpu(static_cast<rlim_t>(
                   std::min<long long>(kRtTimeUsec, rtTimeMax > 0 ? rtTimeMax : kRtTimeUsec)))) {
        result.how = "cannot limit real-time CPU time";
    } else {
        DBusMessage* call =
            dbus_message_new_method_call(kService, kPath, kService, "MakeThreadRealtime");
        dbus_uint64_t tid = static_cast<dbus_uint64_t>(gettid());
        dbus_uint32_t prio = static_cast<dbus_uint32_t>(granted);
        if (call) {
            dbus_message_append_args(call, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_UINT32, &prio,
                                     DBUS_TYPE_INVALID);
            DBusMessage* reply =
                dbus_connection_send_with_reply_and_block(bus, call, kBusTimeoutMs, &error);
            dbus_message_unref(call);
            if (reply) {
                dbus_message_unref(reply);
                result.granted = true;
                result.priority = granted;
                result.how = "RealtimeKit";
            } else {
                result.how = std::string("RealtimeKit refused (") +
                             (error.message ? error.message : "") + ")";
            }
        }
    }
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return result;
}
}  // namespace

RealtimeResult makeThisThreadRealtime(int priority) {
    const int highest = sched_get_priority_max(SCHED_RR);
    priority = std::clamp(priority, 1, highest > 0 ? highest : 1);
    rlimit rtprio{};
    const bool mayDirectly =
        getrlimit(RLIMIT_RTPRIO, &rtprio) == 0 &&
        (rtprio.rlim_cur == RLIM_INFINITY || rtprio.rlim_cur >= static_cast<rlim_t>(priority));
    // Root and users with a real-time limit set it themselves; others get it from
    // RealtimeKit. A root process may also go beyond its RLIMIT_RTPRIO.
    if ((mayDirectly || geteuid() == 0) && limitRealtimeCpu(kRtTimeUsec) && setDirectly(priority))
        return RealtimeResult{true, priority, "directly"};
    return askRealtimeKit(priority);
}

}  // namespace audiolib
