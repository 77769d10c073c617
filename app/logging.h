#pragma once
// The program's log categories. Warnings show by default; the info lines that a report of "no
// sound" or "keys do nothing" needs (where the files are, the output device, the key source)
// are switched on with the usual rules, e.g. QT_LOGGING_RULES="soundboard.*.info=true".

#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcApp)       // soundboard.app: start, the running copy, remote control
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // soundboard.settings: where the files are, saves
Q_DECLARE_LOGGING_CATEGORY(lcAudio)     // soundboard.audio: the output device

}  // namespace app
