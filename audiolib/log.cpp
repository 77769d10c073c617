/*
 * Decides once, from QT_LOGGING_RULES, whether the audio log is on, and only then formats lines
 * and writes them to stderr with the category as prefix.
 */
#include "audiolib/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace audiolib {

namespace {

bool rulesSwitchItOn(const char* rules) {
    if (!rules) return false;
    const std::string text(rules);
    bool on = false;
    // Later rules win, as with Qt's own.
    for (std::size_t at = 0; (at = text.find("soundboard.audio", at)) != std::string::npos; ++at) {
        const std::size_t end = text.find_first_of(";\n", at);
        // A rule runs from the match to the next semicolon or newline; with neither, npos as the
        // length takes the rest, so "a;soundboard.audio=false" gives "soundboard.audio=false".
        const std::string rule = text.substr(at, end == std::string::npos ? end : end - at);
        if (rule.find("=true") != std::string::npos) on = true;
        if (rule.find("=false") != std::string::npos) on = false;
    }
    return on;
}

}  // namespace

bool audioLogWanted() {
    // A function-local static: the variable is read on the first call only, so later changes to it
    // are not seen.
    static const bool wanted = rulesSwitchItOn(std::getenv("QT_LOGGING_RULES"));
    return wanted;
}

void audioLog(const char* format, ...) {
    if (!audioLogWanted()) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "soundboard.audio: %s\n", line);
}

}  // namespace audiolib
