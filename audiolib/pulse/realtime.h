#pragma once
// Real-time scheduling for the library's server thread, the way desktop audio clients get it:
// directly where the process may (CAP_SYS_NICE or an RLIMIT_RTPRIO that allows it), else from
// RealtimeKit over the system bus, within the CPU-time limit RealtimeKit asks for. Refused,
// the thread stays at normal priority.

#include <string>

namespace audiolib {

struct RealtimeResult {
    bool granted = false;
    int priority = 0;
    std::string how;  // "directly", "RealtimeKit", or why it was refused
};

// Asks for SCHED_RR at `priority` (lowered to what is allowed) for the calling thread.
RealtimeResult makeThisThreadRealtime(int priority);

}  // namespace audiolib
