// Any text as a stored own key ([快捷键] 按钮N=...): it parses to a key that can be bound, or to
// nothing; what parses is written back as text that parses to the same key. Any key number and
// modifier mask: written as text only when it has a name, and that text parses back to it.
// (The last bytes of the input choose the key and the mask, the rest is the text.)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "hotkeys/key_chord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hotkeys;
    FuzzedDataProvider input(data, size);
    const int key = input.ConsumeIntegral<std::uint8_t>();
    const int modifiers = input.ConsumeIntegralInRange<int>(-1, 31);
    const std::string text = input.ConsumeRemainingBytesAsString();

    if (const auto chord = parseKeyChord(text)) {
        if (chord->virtualKey < 1 || chord->virtualKey > 255) abort();
        if ((chord->modifiers & ~modifier::kAll) != 0) abort();
        const std::string written = formatKeyChord(*chord);
        if (written.empty() || parseKeyChord(written) != chord) abort();
        if (written.size() > text.size() + 40) abort();  // no more than the modifiers' names
    }

    const std::string written = formatKeyChord({key, modifiers});
    const bool named = !keyName(key).empty() && modifiers >= 0 && modifiers <= modifier::kAll;
    if (written.empty() == named) abort();
    if (named && parseKeyChord(written) != KeyChord{key, modifiers}) abort();
    return 0;
}
