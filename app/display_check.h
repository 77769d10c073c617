#pragma once
// Whether the window has somewhere to go, asked before the toolkit starts: without a display the
// toolkit would abort the process (and leave a core dump) instead of saying so.

#include <optional>
#include <string>

namespace app {

// Why no window can be shown in this session, or nothing when one can (or when the toolkit was
// told to use a platform that needs no display, such as offscreen). Reads QT_QPA_PLATFORM,
// WAYLAND_DISPLAY and DISPLAY; an X display named is tried with one short connection.
std::optional<std::string> missingDisplay();

}  // namespace app
