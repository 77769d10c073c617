#include "base/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace base::gbk {

namespace {

// Converts all of `in`; an input sequence iconv cannot take is replaced by '?' and skipped.
// A bad multi-byte sequence is skipped one byte at a time, so the rest of the text survives.
std::string convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char buffer[256];
    const bool utf8Source = std::string_view(from) == "UTF-8";
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ: not valid or not representable; EINVAL: cut off at the end.
        out.push_back('?');
        ++src;
        --srcLeft;
        if (errno == EILSEQ) {
            // Skip the rest of a UTF-8 sequence at once, so one character gives one '?'.
            while (utf8Source && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                ++src;
                --srcLeft;
            }
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string fromUtf8(std::string_view utf8) { return convert("GBK", "UTF-8", utf8); }

std::string toUtf8(std::string_view gbk) { return convert("UTF-8", "GBK", gbk); }

bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace base::gbk
