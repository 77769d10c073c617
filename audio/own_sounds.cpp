/*
 * Keeps the user's own sounds. importSound checks a file, measures it and copies it into the
 * sounds folder under a name built from the user's stem, a content hash, an optional counter and
 * an extension matching its format. It returns that name with the gain to store. The settings file
 * holds one entry per button key 按钮<n>, in GBK, made of the stored name and the gain in dB.
 * formatEntry writes that entry and parseEntry reads it back, refusing any name isStoredName
 * refuses and any gain out of range. displayName and refusalMessage produce the text shown to the
 * user.
 */
#include "audio/own_sounds.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "audio/settings_file.h"
#include "audiolib/decoder.h"
#include "base/file_io.h"
#include "base/gbk.h"
#include "resources/clip_bank.h"

namespace audio {
namespace {

// parseEntry's lower bound for a stored gain; the upper bound is kMaxGainDb.
constexpr double kLowestGainDb = -60.0;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Any kind other than WAV, FLAC and Ogg is named mp3. Ogg is split into opus or ogg by a look at
// its first 64 bytes.
const char* extensionFor(std::span<const std::uint8_t> bytes) {
    switch (audiolib::sniffSound(bytes.data(), bytes.size())) {
        case audiolib::SoundKind::Wav:
            return "wav";
        case audiolib::SoundKind::Flac:
            return "flac";
        case audiolib::SoundKind::Ogg: {
            // The first page holds the codec's identification header.
            const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                                        std::min<std::size_t>(bytes.size(), 64));
            return head.find("OpusHead") != std::string_view::npos ? "opus" : "ogg";
        }
        default:
            return "mp3";
    }
}

// FNV-1a, 64 bits: names files by content; a clash is caught by comparing the bytes.
std::uint64_t contentHash(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Makes every prefix that ends before a '/' and then the whole path, so "/a/b" makes "/a" and then
// "/a/b". Starting at index 1 skips the empty prefix of an absolute path. Folders that already
// exist are accepted, and the final stat makes sure the path is a folder and not a file.
base::Outcome makeFolder(const std::string& path, mode_t mode) {
    std::string sofar;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        sofar = path.substr(0, at);
        if (::mkdir(sofar.c_str(), mode) != 0 && errno != EEXIST) return base::Outcome::fromErrno();
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return base::Outcome::fromErrno();
    return S_ISDIR(st.st_mode) ? base::Outcome::success() : base::Outcome::failure(ENOTDIR);
}

// XDG_DATA_HOME counts only when it is absolute. Otherwise HOME/.local/share is used, with /tmp
// standing in for a missing or relative HOME.
std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share";
}

// The gain as the entry keeps it (two decimals), rounded down so the peak stays under its
// ceiling; what plays is what is stored.
double storedGain(const SoundMeasure& measure, double referenceLufs) {
    // For example, 3.456 dB becomes 3.45 and -2.001 becomes -2.01. Both are moved downward, never
    // up.
    return std::floor(gainToReference(measure, referenceLufs) * 100.0) / 100.0;
}

// Control characters in a file name become '?' so that a message never carries them.
std::string shownName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

std::string ownSoundsFolder(bool portable, const std::string& runDirectory) {
    if (portable) return runDirectory + "/" + kPortableSoundsFolder;
    return dataHome() + "/soundboard/sounds";
}

// For example, "song.0123456789abcdef-2.mp3" passes. The extension is allowed, "-2" is one to
// three digits, the 16 characters before it are lowercase hex as written by %016llx, and "song"
// ends in the required dot. A name may also be the hash alone.
bool isStoredName(std::string_view name) {
    if (name.size() > kMaxStemBytes + 40) return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    if (ext != ".mp3" && ext != ".wav" && ext != ".flac" && ext != ".ogg" && ext != ".opus")
        return false;
    std::string_view rest = name.substr(0, dot);
    // "-<n>" after the hash when another sound had the same one.
    if (const std::size_t dash = rest.rfind('-');
        dash != std::string_view::npos && dash + 17 > rest.size()) {
        const std::string_view n = rest.substr(dash + 1);
        if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != n.npos) return false;
        rest = rest.substr(0, dash);
    }
    if (rest.size() < 16) return false;
    for (char c : rest.substr(rest.size() - 16))
        if (!isHexDigit(c)) return false;
    rest.remove_suffix(16);
    if (rest.empty()) return true;
    // The user's name in front, then a dot: one name, never a path or a hidden file.
    if (rest.back() != '.') return false;
    rest.remove_suffix(1);
    if (rest.empty() || rest.front() == '.' || rest.front() == ' ') return false;
    for (unsigned char c : rest)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '|') return false;
    return true;
}

// Strips the same parts isStoredName checks, so "song.0123456789abcdef-2.mp3" becomes "song", and
// a hash-only name becomes "".
std::string displayName(std::string_view storedName) {
    const std::size_t dot = storedName.rfind('.');
    std::string_view rest = storedName.substr(0, dot);
    // Without the "-<n>", the hash and its dot.
    if (const std::size_t dash = rest.rfind('-');
        dash != std::string_view::npos && dash + 17 > rest.size())
        rest = rest.substr(0, dash);
    rest.remove_suffix(std::min<std::size_t>(rest.size(), 16));
    if (!rest.empty()) rest.remove_suffix(1);
    return std::string(rest);
}

// For example, "/music/My Song.mp3" gives "My Song". The result goes in front of the hash in the
// stored file name.
std::string storedStem(std::string_view fileName) {
    std::string_view stem = fileName;
    if (const std::size_t slash = stem.rfind('/'); slash != std::string_view::npos)
        stem = stem.substr(slash + 1);
    // With no dot, rfind gives npos and the min keeps the whole name.
    stem = stem.substr(0, std::min(stem.size(), stem.rfind('.')));
    // Only what the settings file's GBK can hold comes back the same from it.
    std::string out = base::gbk::toUtf8(base::gbk::fromUtf8(stem));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == '|' || c == '?') c = '_';
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
    if (out.size() > kMaxStemBytes) {
        std::size_t cut = kMaxStemBytes;
        // Whole UTF-8 characters only.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::string formatEntry(const OwnSound& sound) {
    char gain[32];
    // "%+.2f" always writes a sign, so a gain of 3.45 gives the entry "name|+3.45".
    std::snprintf(gain, sizeof gain, "%+.2f", sound.gainDb);
    return sound.storedName + "|" + gain;
}

std::optional<OwnSound> parseEntry(std::string_view value) {
    const std::size_t bar = value.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    OwnSound sound;
    sound.storedName = std::string(value.substr(0, bar));
    if (!isStoredName(sound.storedName)) return std::nullopt;
    const std::string gain(value.substr(bar + 1));
    if (gain.empty() || gain.size() > 16) return std::nullopt;
    char* end = nullptr;
    // The whole text must be a number. "+3.45x" leaves end short of the string and is refused, as
    // are NaN, infinity and gains outside -60..kMaxGainDb.
    sound.gainDb = std::strtod(gain.c_str(), &end);
    if (end != gain.c_str() + gain.size() || !std::isfinite(sound.gainDb) ||
        sound.gainDb < kLowestGainDb || sound.gainDb > kMaxGainDb)
        return std::nullopt;
    return sound;
}

std::string ownSoundKey(int button) { return "按钮" + std::to_string(button); }

// Buttons whose value is missing, empty or malformed get no entry; an empty value has no '|', so
// parseEntry refuses it.
std::map<int, OwnSound> readOwnSounds(const std::string& settingsFile) {
    std::map<int, OwnSound> sounds;
    const std::string section = base::gbk::fromUtf8(kOwnSoundsSection);
    for (int button = 1; button <= resources::clip_bank::kClipCount; ++button) {
        const std::string value =
            readProfileString(settingsFile, section, base::gbk::fromUtf8(ownSoundKey(button)));
        if (auto sound = parseEntry(base::gbk::toUtf8(value)))
            sounds.emplace(button, std::move(*sound));
    }
    return sounds;
}

base::Outcome storeOwnSound(const std::string& settingsFile, int button, const OwnSound& sound) {
    return writeProfileString(settingsFile, base::gbk::fromUtf8(kOwnSoundsSection),
                              base::gbk::fromUtf8(ownSoundKey(button)),
                              base::gbk::fromUtf8(formatEntry(sound)));
}

// Writes an empty value, which readOwnSounds then skips.
base::Outcome forgetOwnSound(const std::string& settingsFile, int button) {
    return writeProfileString(settingsFile, base::gbk::fromUtf8(kOwnSoundsSection),
                              base::gbk::fromUtf8(ownSoundKey(button)), "");
}

std::string refusalMessage(ImportRefusal refusal, std::string_view fileName) {
    const std::string name = "“" + shownName(fileName) + "”";
    switch (refusal) {
        case ImportRefusal::None:
            return {};
        case ImportRefusal::NotRegularFile:
            return name + "不是普通文件，不能当作声音。";
        case ImportRefusal::Unreadable:
            return name + "无法读取。";
        case ImportRefusal::Empty:
            return name + "是空文件。";
        case ImportRefusal::TooLarge:
            return name + "超过 64 MB，太大了。";
        case ImportRefusal::NoSound:
            return name + "无法播放：不是 MP3、WAV、FLAC、Ogg Vorbis 或 Opus 声音，或者已损坏。";
        case ImportRefusal::TooLong:
            return name + "长于 10 分钟，太长了。";
        case ImportRefusal::CannotStore:
            return name + "无法保存到声音文件夹。";
    }
    return {};
}

// Refuses in order: not found or unreadable, not a regular file, empty, over kMaxOwnSoundBytes, no
// playable sound, longer than kMaxOwnSoundSeconds, folder not made. Each refusal leaves
// result.sound unset.
ImportResult importSound(const std::string& source, const std::string& folder,
                         double referenceLufs) {
    ImportResult result;
    auto refuse = [&result](ImportRefusal why) {
        result.refusal = why;
        return result;
    };
    // Looked at first only to name the refusal; the read itself never blocks on a FIFO or a
    // device and takes nothing but a regular file.
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return refuse(ImportRefusal::Unreadable);
    if (!S_ISREG(st.st_mode)) return refuse(ImportRefusal::NotRegularFile);
    if (st.st_size == 0) return refuse(ImportRefusal::Empty);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxOwnSoundBytes)
        return refuse(ImportRefusal::TooLarge);
    std::string bytes;
    // The size is checked again here because the file can change between the stat and the read.
    switch (base::readWholeFile(source, bytes, kMaxOwnSoundBytes)) {
        case base::ReadResult::Ok:
            break;
        case base::ReadResult::TooLarge:
            return refuse(ImportRefusal::TooLarge);
        default:
            return refuse(ImportRefusal::Unreadable);
    }
    if (bytes.empty()) return refuse(ImportRefusal::Empty);
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    const auto measure = measureSound(view, kMaxOwnSoundSeconds, referenceLufs);
    if (!measure) return refuse(ImportRefusal::NoSound);
    if (measure->tooLong) return refuse(ImportRefusal::TooLong);

    // The user's own files: folders made here are the user's alone.
    if (!makeFolder(folder, 0700)) return refuse(ImportRefusal::CannotStore);
    // Sixteen hex digits plus the terminating NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(contentHash(bytes)));
    const std::string stem = storedStem(source);
    const std::string extension = extensionFor(view);
    // Tries the names ending "", "-2", ... "-999". An existing file with the same bytes is reused,
    // so importing a sound twice stores it once. A name holding other bytes, or one that cannot be
    // read, moves on to the next number.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = (stem.empty() ? "" : stem + ".") + hash +
                                 (n == 1 ? "" : "-" + std::to_string(n)) + "." + extension;
        const std::string path = folder + "/" + name;
        std::string there;
        const base::ReadResult old = base::readWholeFile(path, there, kMaxOwnSoundBytes);
        if (old == base::ReadResult::Ok && there == bytes) {
            result.sound = {name, storedGain(*measure, referenceLufs)};
            result.measure = *measure;
            return result;
        }
        if (old != base::ReadResult::Missing) continue;
        base::WriteOptions options;
        // With replace off, the write fails if the name appeared since the read above.
        options.replace = false;
        if (!base::writeFileAtomically(path, bytes, options)) {
            // Made meanwhile by another import: look again.
            struct stat now {};
            if (::lstat(path.c_str(), &now) == 0) {
                // The name now exists, so the same number is tried again, to compare its bytes or
                // move past it.
                --n;
                continue;
            }
            return refuse(ImportRefusal::CannotStore);
        }
        result.sound = {name, storedGain(*measure, referenceLufs)};
        result.measure = *measure;
        return result;
    }
    // All 999 names hold other sounds.
    return refuse(ImportRefusal::CannotStore);
}

}  // namespace audio
