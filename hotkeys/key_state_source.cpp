/*
 * Implements the placeholder source: read leaves the snapshot untouched, and the change descriptor
 * is an eventfd nothing writes, so it never turns readable.
 */
#include "hotkeys/key_state_source.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace hotkeys {

NoKeyStateSource::NoKeyStateSource() : never_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

NoKeyStateSource::~NoKeyStateSource() {
    if (never_ >= 0) close(never_);
}

void NoKeyStateSource::read(KeyStateSnapshot&) {}

}  // namespace hotkeys
