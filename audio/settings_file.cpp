#include "audio/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "base/file_io.h"
#include "base/gbk.h"

namespace audio {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// ---- Lines --------------------------------------------------------------------------------

// Text encoding of the file: GBK (two-byte characters whose second byte may look like '['
// or ']') or UTF-8 (ASCII bytes never occur inside a character).
struct Scanner {
    std::string_view text;
    bool dbcs;

    // Position of the first byte ch in [from, to) that is not the second byte of a GBK
    // character, or `to`.
    std::size_t find(std::size_t from, std::size_t to, char ch) const {
        std::size_t i = from;
        while (i < to) {
            if (text[i] == ch) return i;
            if (dbcs && base::gbk::isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < to) {
                i += 2;
            } else {
                ++i;
            }
        }
        return to;
    }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// [from, to) without the blanks at both ends.
void trim(std::string_view text, std::size_t& from, std::size_t& to) {
    while (from < to && isBlank(text[from])) ++from;
    while (to > from && isBlank(text[to - 1])) --to;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare equal when they differ at most in the case of ASCII letters. The second
// byte of a GBK character is compared as it is: it is no letter even when it looks like one.
bool sameName(std::string_view a, std::string_view b, bool dbcs) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    while (i < a.size()) {
        if (dbcs && base::gbk::isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            i += 2;
        } else {
            if (asciiLower(a[i]) != asciiLower(b[i])) return false;
            ++i;
        }
    }
    return true;
}

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    std::size_t begin = 0;       // first byte of the line
    std::size_t contentEnd = 0;  // where the line end (LF or CRLF) starts
    std::size_t end = 0;         // after the line end
    LineKind kind = LineKind::Blank;
    std::string_view name;  // trimmed section or key name
    bool hasEquals = false;
    std::size_t nameEnd = 0;     // after the trimmed key name
    std::size_t valueBegin = 0;  // trimmed value; empty value: both just after '='
    std::size_t valueEnd = 0;
};

Line parseLine(const Scanner& scan, std::size_t begin) {
    std::string_view text = scan.text;
    Line line;
    line.begin = begin;
    std::size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) {
        // A CR that ends the file ends its last line, as a CR before a LF does.
        line.end = text.size();
        line.contentEnd = line.end > begin && text[line.end - 1] == '\r' ? line.end - 1 : line.end;
    } else {
        line.end = lf + 1;
        line.contentEnd = lf > begin && text[lf - 1] == '\r' ? lf - 1 : lf;
    }
    std::size_t from = begin, to = line.contentEnd;
    trim(text, from, to);
    if (from == to) return line;
    if (text[from] == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (text[from] == '[') {
        std::size_t close = scan.find(from + 1, to, ']');
        // A header without its closing bracket is no header; the line is read like any
        // other line of the section it stands in.
        if (close < to) {
            std::size_t nameFrom = from + 1, nameTo = close;
            trim(text, nameFrom, nameTo);
            line.kind = LineKind::Section;
            line.name = text.substr(nameFrom, nameTo - nameFrom);
            return line;
        }
    }
    line.kind = LineKind::Key;
    std::size_t eq = scan.find(from, to, '=');
    std::size_t nameFrom = from, nameTo = eq;
    trim(text, nameFrom, nameTo);
    line.name = text.substr(nameFrom, nameTo - nameFrom);
    line.nameEnd = nameTo;
    if (eq < to) {
        line.hasEquals = true;
        line.valueBegin = eq + 1;
        line.valueEnd = to;
        trim(text, line.valueBegin, line.valueEnd);
        if (line.valueBegin == line.valueEnd) line.valueBegin = line.valueEnd = eq + 1;
    }
    return line;
}

// Where a section and a key stand in the file.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Line key;            // valid when keyFound
    Line lastInSection;  // the header or the section's last key line
};

Location locate(const Scanner& scan, std::size_t start, std::string_view section,
                std::string_view key) {
    Location where;
    bool inSection = false;
    for (std::size_t pos = start; pos < scan.text.size();) {
        Line line = parseLine(scan, pos);
        pos = line.end;
        if (line.kind == LineKind::Section) {
            if (inSection) break;  // the first matching section is the one
            if (sameName(line.name, section, scan.dbcs)) {
                inSection = true;
                where.sectionFound = true;
                where.lastInSection = line;
            }
        } else if (line.kind == LineKind::Key && inSection) {
            if (sameName(line.name, key, scan.dbcs)) {
                where.keyFound = true;
                where.key = line;
                break;
            }
            where.lastInSection = line;
        }
    }
    return where;
}

// True when the text is valid UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) and holds at least one character of more than one byte. GBK text with hanzi in it
// almost never is: most GBK characters have a second byte below 0x80 or a first byte that
// UTF-8 never starts a character with.
bool isUtf8Text(std::string_view text) {
    bool multiByte = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        multiByte = true;
        i += length;
    }
    return multiByte;
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The encoding of a file's text and the section and key names as that text spells them.
// UTF-8: a file that starts with a UTF-8 byte-order mark, or one whose bytes are UTF-8 text
// with characters beyond ASCII (see isUtf8Text); GBK: every other file, all-ASCII ones too.
struct DetectedEncoding {
    Scanner scan;
    std::size_t start = 0;  // after a byte-order mark
    std::string section, key;
};

DetectedEncoding inEncoding(std::string_view text, bool utf8, std::string_view section,
                            std::string_view key) {
    if (!utf8) return {{text, true}, 0, std::string(section), std::string(key)};
    const std::size_t start = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    return {{text, false}, start, base::gbk::toUtf8(section), base::gbk::toUtf8(key)};
}

DetectedEncoding detectEncoding(std::string_view text, std::string_view section,
                                std::string_view key) {
    const bool utf8 = text.substr(0, kUtf8Bom.size()) == kUtf8Bom || isUtf8Text(text);
    return inEncoding(text, utf8, section, key);
}

// The line end new lines get: the file's own (its first line's), CRLF in a file without one.
std::string_view lineEndOf(std::string_view text) {
    std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return "\r\n";
    return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// What the file's last line needs before a line is added after it: nothing after a LF, the LF
// of a CRLF after a lone CR, else a whole line end.
std::string lineEndAfter(std::string_view text, std::string_view eol) {
    if (text.empty() || text.back() == '\n') return {};
    return text.back() == '\r' ? "\n" : std::string(eol);
}

std::string withValueIn(const DetectedEncoding& e, std::string_view value) {
    std::string_view text = e.scan.text;
    std::string fileValue = e.scan.dbcs ? std::string(value) : base::gbk::toUtf8(value);
    Location where = locate(e.scan, e.start, e.section, e.key);
    std::string_view eol = lineEndOf(text);
    std::string out(text);
    if (where.keyFound) {
        const Line& k = where.key;
        if (k.hasEquals) {
            out.replace(k.valueBegin, k.valueEnd - k.valueBegin, fileValue);
        } else {
            out.insert(k.nameEnd, "=" + fileValue);
        }
        return out;
    }
    std::string keyLine = e.key + "=" + fileValue + std::string(eol);
    if (where.sectionFound) {
        const Line& after = where.lastInSection;
        if (after.end == text.size()) keyLine.insert(0, lineEndAfter(text, eol));
        out.insert(after.end, keyLine);
        return out;
    }
    out += lineEndAfter(text, eol);
    out += "[" + e.section + "]" + std::string(eol) + keyLine;
    return out;
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    const DetectedEncoding e = detectEncoding(text, section, key);
    std::string out = withValueIn(e, value);
    // An all-ASCII file takes the names and the value in GBK. Should those bytes happen to be
    // UTF-8 text as well, the file would read as UTF-8 afterwards; they go in as UTF-8 then.
    if (e.scan.dbcs && isAscii(text) && isUtf8Text(out))
        out = withValueIn(inEncoding(text, true, section, key), value);
    return out;
}

// Removes what a save cut short by a kill left beside `target`: its temporary files,
// ".<name>.XXXXXX" (base::writeFileAtomically), regular files of this user. Only one copy of
// the program runs per user, so none of them is a save still under way.
void removeLeftoverTemporaries(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string prefix =
        "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* folder = opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        struct stat st {};
        if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

}  // namespace

std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    std::string text;
    if (base::readWholeFile(path, text, kMaxSettingsFileSize) != base::ReadResult::Ok) return {};
    DetectedEncoding e = detectEncoding(text, section, key);
    Location where = locate(e.scan, e.start, e.section, e.key);
    if (!where.keyFound || !where.key.hasEquals) return {};
    std::string value =
        text.substr(where.key.valueBegin, where.key.valueEnd - where.key.valueBegin);
    if (!e.scan.dbcs) value = base::gbk::fromUtf8(value);
    std::size_t zero = value.find('\0');
    if (zero != std::string::npos) value.resize(zero);
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
}

base::Outcome writeProfileString(const std::string& path, std::string_view section,
                                 std::string_view key, std::string_view value) {
    // A line break would end the key line early and could start a section of its own.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        return base::Outcome::failure(EINVAL);
    }
    // A link stays a link: the file it points to is the one replaced, in its own folder.
    const std::string target = base::linkTarget(path);
    if (target.empty()) return base::Outcome::fromErrno();
    removeLeftoverTemporaries(target);
    std::string text;
    struct stat st {};
    bool exists = false;
    switch (base::readWholeFile(target, text, kMaxSettingsFileSize)) {
        case base::ReadResult::TooLarge:
            // Copying it would take long and double it on disk; it is no settings file.
            return base::Outcome::failure(EFBIG);
        case base::ReadResult::Failed:
            // Never replace a file that could not be read whole.
            return base::Outcome::fromErrno();
        case base::ReadResult::Missing:
            text.clear();
            break;
        case base::ReadResult::Ok: {
            // The rename would go through even over a write-protected file; a file that may
            // not be written stays as it is.
            int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return base::Outcome::fromErrno();
            exists = fstat(fd, &st) == 0;
            const base::Outcome statted =
                exists ? base::Outcome::success() : base::Outcome::fromErrno();
            close(fd);
            if (!statted) return statted;
            break;
        }
    }
    try {
        std::string updated = withValue(text, section, key, value);
        if (exists && updated == text) return base::Outcome::success();
        // It could not be read back.
        if (updated.size() > kMaxSettingsFileSize) return base::Outcome::failure(EFBIG);
        return base::writeFileAtomically(target, updated, {.keepFrom = exists ? &st : nullptr});
    } catch (const std::bad_alloc&) {
        return base::Outcome::failure(ENOMEM);
    }
}

}  // namespace audio
