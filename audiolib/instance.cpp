// The library behind the exported functions, on the sound server's backend.
#include "audiolib/backend.h"
#include "audiolib/library.h"

namespace audiolib {

Library& Library::instance() {
    static Library* library = new Library(serverBackend());
    return *library;
}

}  // namespace audiolib
