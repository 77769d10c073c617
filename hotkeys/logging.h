#pragma once

#include <QLoggingCategory>

namespace hotkeys {

// soundboard.keys: the key-state source chosen at start and why (info), and when the keys
// cannot work everywhere (warning).
Q_DECLARE_LOGGING_CATEGORY(lcKeys)

}  // namespace hotkeys
