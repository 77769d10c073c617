#pragma once
// The user's own sounds on clip buttons: the import of a sound file (read once, checked,
// measured, copied into the program's folder of sounds under a name of its own), and the
// entries of section 我的声音 in 配置.ini that remember which button plays which.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "audio/loudness.h"
#include "base/outcome.h"

namespace audio {

inline constexpr const char* kOwnSoundsSection = "我的声音";
// The folder of sounds beside the program when 配置.ini is there.
inline constexpr const char* kPortableSoundsFolder = "我的声音";
inline constexpr std::size_t kMaxOwnSoundBytes = std::size_t{64} << 20;
inline constexpr double kMaxOwnSoundSeconds = 600.0;

// The folder of sounds: beside the program (`portable`), else
// $XDG_DATA_HOME/soundboard/sounds ($XDG_DATA_HOME only when absolute, else ~/.local/share).
std::string ownSoundsFolder(bool portable, const std::string& runDirectory);

// An own sound as stored: the file's name in the folder of sounds and its gain in dB.
struct OwnSound {
    std::string storedName;
    double gainDb = 0.0;
};

// Names the import gives: the user's file name without its extension (made safe, maybe empty)
// and a dot, 16 hex digits of the content's hash, maybe "-<n>", and the kind's extension.
// Anything else read back from 配置.ini (a path, "..", a hidden file) is no stored name.
bool isStoredName(std::string_view name);
// The user's name of the sound, as its button shows it: what the stored name starts with.
std::string displayName(std::string_view storedName);
// The user's file name without folder and extension, as a stored name holds it: characters
// GBK lacks, control characters, '/', backslash and '|' become '_', leading dots and blanks go,
// and it is cut to kMaxStemBytes.
std::string storedStem(std::string_view fileName);
inline constexpr std::size_t kMaxStemBytes = 120;

// "<stored name>|<gain>", the gain in dB with two decimals and its sign.
std::string formatEntry(const OwnSound& sound);
// Nothing for an empty, malformed or unsafe entry.
std::optional<OwnSound> parseEntry(std::string_view value);

// Key of button `button` in section 我的声音: 按钮<button>.
std::string ownSoundKey(int button);

// The own sounds remembered in `settingsFile`, by button (1..kClipCount); entries that cannot
// be read are left out.
std::map<int, OwnSound> readOwnSounds(const std::string& settingsFile);
// Remembers `sound` for `button`; nothing removes the entry, "恢复原声" empties it.
base::Outcome storeOwnSound(const std::string& settingsFile, int button, const OwnSound& sound);
base::Outcome forgetOwnSound(const std::string& settingsFile, int button);

enum class ImportRefusal {
    None,
    NotRegularFile,
    Unreadable,
    Empty,
    TooLarge,
    NoSound,
    TooLong,
    CannotStore,
};

// One sentence for the user, naming the file (control characters shown as '?').
std::string refusalMessage(ImportRefusal refusal, std::string_view fileName);

struct ImportResult {
    ImportRefusal refusal = ImportRefusal::None;
    OwnSound sound;        // when accepted
    SoundMeasure measure;  // when accepted
};

// Reads the file at `source` once (a regular file, 1 byte to kMaxOwnSoundBytes), decodes it to
// its end (at most kMaxOwnSoundSeconds), measures its loudness against `referenceLufs`, and
// writes its bytes into `folder` (made when missing, mode 0700) under a name from its content,
// atomically. The same sound imported again gets the same file. `source` is never written.
ImportResult importSound(const std::string& source, const std::string& folder,
                         double referenceLufs);

}  // namespace audio
