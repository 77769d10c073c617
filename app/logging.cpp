/*
 * Defines the declared categories, each showing warnings and worse by default.
 */
#include "app/logging.h"

namespace app {

Q_LOGGING_CATEGORY(lcApp, "soundboard.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "soundboard.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAudio, "soundboard.audio", QtWarningMsg)

}  // namespace app
