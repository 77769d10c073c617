#pragma once
// The library's log: what a user needs to report "no sound" (the server it reached, the sink it
// plays to, the priority of its server thread). Off unless the program's logging rules switch
// on its category, e.g. QT_LOGGING_RULES="soundboard.audio=true"; the library has no Qt and
// reads the same rule itself. Lines go to stderr as "soundboard.audio: …".

namespace audiolib {

// Whether the rules switch the audio log on; read once.
bool audioLogWanted();

// One line of the log (printf-style, no trailing newline), when it is wanted.
[[gnu::format(printf, 1, 2)]] void audioLog(const char* format, ...);

}  // namespace audiolib
