// Any bytes as the settings file, then one write: it must land (reading the key back gives the
// value) and touch nothing else (the bytes it removed lie in the value of that key's line, and
// another key reads as before).
//
// A file that is UTF-8 text (a byte-order mark, or valid UTF-8 with characters beyond ASCII)
// is read and written in UTF-8; names found in one are tried in their GBK form.
//
// Input: the file's bytes, then kChoiceBytes bytes that choose the section, the key, the value
// and a second key to look at (tests/fuzz/run.sh makes the seeds from whole settings files
// that way).
#include <fuzzer/FuzzedDataProvider.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/settings_file.h"
#include "base/gbk.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kChoiceBytes = 64;

// One file in a private directory on tmpfs where there is one: the writer flushes every
// write to disk, which a disk would make a thousand times slower.
const std::string& workFile() {
    static const std::string path = [] {
        std::string pattern =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/sb-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        return pattern + "/配置.ini";
    }();
    return path;
}

void cleanUp() {
    const std::string& file = workFile();
    unlink(file.c_str());
    rmdir(file.substr(0, file.rfind('/')).c_str());
}

// What the failing case wrote, shown with C escapes.
std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char escaped[8];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string g_case;  // the current case, for the failure message

void fail(const char* what) {
    fprintf(stderr, "settings fuzzer: %s\n%s", what, g_case.c_str());
    abort();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-8 as the reader decides it: a byte-order mark, or no malformed sequence (by iconv) and
// at least one byte beyond ASCII.
bool isUtf8File(std::string_view text) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) return true;
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return false;
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == iconv_t(-1)) abort();
    std::string in(text);
    char* src = in.data();
    size_t left = in.size();
    char buffer[4096];
    bool valid = true;
    while (left > 0 && valid) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) && errno != E2BIG) valid = false;
    }
    iconv_close(cd);
    return valid;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Names made by safeText compare like the reader compares them: GBK bytes here are never
// ASCII letters, so a byte-wise comparison without ASCII case is the same.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

bool isGbkLead(unsigned char c) { return c >= 0xB0 && c <= 0xD6; }
bool isGbkTrail(unsigned char c) { return c >= 0xA1 && c <= 0xFE; }

// Text the writer can carry as it is: printable ASCII and GB2312 hanzi (which convert to
// UTF-8 and back unchanged), no blanks at either end, none of the bytes in `banned`.
bool isSafe(std::string_view text, std::string_view banned) {
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (!isGbkLead(c) || i + 1 >= text.size() ||
                !isGbkTrail(static_cast<unsigned char>(text[i + 1])))
                return false;
            ++i;
        } else if (c < 0x20 || c == 0x7F || banned.find(char(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string safeText(FuzzedDataProvider& in, size_t maxChars, std::string_view banned) {
    std::string text;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, maxChars);
    for (size_t i = 0; i < count; ++i) {
        const auto b = in.ConsumeIntegral<uint8_t>();
        if (b >= 0x80) {
            text += char(0xB0 + b % 0x27);
            text += char(0xA1 + in.ConsumeIntegral<uint8_t>() % 0x5E);
        } else {
            const char c = char(0x20 + b % 0x5F);
            text += banned.find(c) == std::string_view::npos ? c : 'x';
        }
    }
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct Names {
    std::vector<std::string> sections, keys;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Section and key names that stand in the file (the safe ones), so that writes hit existing
// sections and keys, not only new ones.
Names namesIn(std::string_view text) {
    Names names;
    const bool utf8 = isUtf8File(text);
    // A UTF-8 file's names as the caller spells them: in GBK, when they convert there and back.
    auto add = [utf8](std::vector<std::string>& to, std::string_view name,
                      std::string_view banned) {
        std::string gbk(name);
        if (utf8) {
            gbk = base::gbk::fromUtf8(name);
            if (base::gbk::toUtf8(gbk) != name) return;
        }
        if (isSafe(gbk, banned)) to.push_back(gbk);
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) continue;
            std::string_view name = trimmed(line.substr(1, close - 1));
            add(names.sections, name, "]");
        } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
            std::string_view name = trimmed(line.substr(0, eq));
            if (!name.empty() && name.front() != ';' && name.front() != '[')
                add(names.keys, name, "=");
        }
    }
    return names;
}

std::string pickName(FuzzedDataProvider& in, const std::vector<std::string>& inFile,
                     std::string_view banned, const char* fallback) {
    if (!inFile.empty() && in.ConsumeBool())
        return inFile[in.ConsumeIntegralInRange<size_t>(0, inFile.size() - 1)];
    std::string name = safeText(in, 12, banned);
    // A key may not start like a comment or a header, nor a name with a blank; neither may
    // be empty.
    while (!name.empty() && (name.front() == ';' || name.front() == '[' || name.front() == ' '))
        name.erase(0, 1);
    return name.empty() ? fallback : name;
}

// The name of the key line that holds byte `at` of the text, as the reader would see it.
std::string keyOfLineAt(std::string_view text, size_t at) {
    size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    begin = begin == std::string_view::npos || at == 0 ? 0 : begin + 1;
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom && begin == 0) begin = kUtf8Bom.size();
    std::string_view line = text.substr(begin, at - begin);
    size_t eq = line.find('=');
    return std::string(trimmed(line.substr(0, eq)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workFile();
    atexit(cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last bytes choose the names and the value; the bytes before them are the file.
    const size_t tail = std::min(size, kChoiceBytes);
    const std::string old(reinterpret_cast<const char*>(data), size - tail);
    FuzzedDataProvider params(data + size - tail, tail);

    const Names names = namesIn(old);
    const std::string section = pickName(params, names.sections, "]", "s");
    const std::string key = pickName(params, names.keys, "=", "k");
    const std::string value = safeText(params, 40, "");
    const std::string probeSection = pickName(params, names.sections, "]", "t");
    const std::string probeKey = pickName(params, names.keys, "=", "q");

    g_case = "  section \"" + shown(section) + "\", key \"" + shown(key) + "\", value \"" +
             shown(value) + "\"\n  file before: \"" + shown(old) + "\"\n";
    const std::string& path = workFile();
    writeFile(path, old);
    const std::string before = audio::readProfileString(path, probeSection, probeKey);
    audio::readProfileString(path, section, key);

    if (!audio::writeProfileString(path, section, key, value)) fail("the write failed");
    const std::string now = readFile(path);
    g_case += "  file after:  \"" + shown(now) + "\"\n";
    // Which text a file was can not always be told from its bytes: a write that takes the last
    // bytes that are not UTF-8 out of a GBK file with other non-ASCII text in it leaves a file
    // that is valid UTF-8, and reads as such (tests/fuzz/known/settings). Only the byte checks
    // below hold for it.
    const bool nowReadsAsUtf8 = !isUtf8File(old) && !isAscii(old) && isUtf8File(now);
    if (!nowReadsAsUtf8 && audio::readProfileString(path, section, key) != value)
        fail("the value did not land");
    if (!(sameName(probeSection, section) && sameName(probeKey, key)) && !nowReadsAsUtf8 &&
        audio::readProfileString(path, probeSection, probeKey) != before)
        fail("another key changed");

    // Where the two files differ: old[p, old.size() - s) became now[p, now.size() - s).
    size_t p = 0;
    while (p < old.size() && p < now.size() && old[p] == now[p]) ++p;
    size_t s = 0;
    while (s < old.size() - p && s < now.size() - p &&
           old[old.size() - 1 - s] == now[now.size() - 1 - s])
        ++s;
    const std::string_view removed = std::string_view(old).substr(p, old.size() - s - p);
    const std::string_view inserted = std::string_view(now).substr(p, now.size() - s - p);
    // The writer writes a UTF-8 file in UTF-8, and an all-ASCII one too when GBK bytes would
    // make it read as UTF-8.
    const bool utf8 = isUtf8File(old) || (isAscii(old) && isUtf8File(now));
    const std::string fileKey = utf8 ? base::gbk::toUtf8(key) : key;
    const std::string fileValue = utf8 ? base::gbk::toUtf8(value) : value;
    if (!removed.empty()) {
        // Only a value was replaced: within one line, and that line is the key's.
        if (removed.find('\n') != std::string_view::npos) fail("a line was removed");
        if (inserted.find('\n') != std::string_view::npos) fail("a line break replaced bytes");
        if (!sameName(keyOfLineAt(old, p), fileKey)) fail("bytes of another line changed");
    } else if (!inserted.empty()) {
        // Added: "=value", a key line, or a section header and a key line.
        if (std::count(inserted.begin(), inserted.end(), '\n') > 3)
            fail("more than a section and a key were added");
        if (inserted.size() > fileValue.size() + fileKey.size() + 2 * section.size() + 8)
            fail("more was added than the key needs");
    }
    return 0;
}
