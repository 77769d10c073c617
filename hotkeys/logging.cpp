/*
 * Defines the soundboard.keys category; by default only its warnings and worse are logged.
 */
#include "hotkeys/logging.h"

namespace hotkeys {

Q_LOGGING_CATEGORY(lcKeys, "soundboard.keys", QtWarningMsg)

}  // namespace hotkeys
