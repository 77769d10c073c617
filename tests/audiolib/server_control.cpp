/*
 * Small helpers the audio tests use to see what the library and the test sound server report:
 * shell output, a device number found through the library's own device list, and one field of each
 * of the library's streams parsed from pactl.
 */
#include "tests/audiolib/server_control.h"

#include <cstring>
#include <vector>

#include "bass.h"
#include "tests/support/shell.h"

namespace audiolib_test {

std::string shell(const std::string& command) { return testsupport::shellOutput(command); }

int deviceNumber(const char* name) {
    BASS_DEVICEINFO info{};
    // Numbers 1 to 128 are tried in order, so with a duplicate name the lowest number wins.
    for (DWORD i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, name) == 0) return int(i);
    return -1;
}

std::vector<std::string> ourSinkInputFields(const std::string& field) {
    // LC_ALL=C keeps pactl's labels untranslated so the searched text matches.
    const std::string out = testsupport::shellOutput("LC_ALL=C pactl list sink-inputs");
    std::vector<std::string> values;
    for (std::size_t at = 0; (at = out.find("Sink Input #", at)) != std::string::npos;) {
        std::size_t next = out.find("Sink Input #", at + 1);
        std::string block = out.substr(at, next == std::string::npos ? next : next - at);
        std::size_t found = block.find(field);
        if (block.find("application.name = \"Soundboard\"") != std::string::npos &&
            found != std::string::npos) {
            const std::size_t from = found + field.size();
            values.push_back(block.substr(from, block.find('\n', from) - from));
        }
        at = next == std::string::npos ? out.size() : next;
    }
    return values;
}

}  // namespace audiolib_test
