#pragma once
// The program's own reader and writer for INI (private-profile) files such as 配置.ini.
//
// Conventions: a section starts at a line "[name]"; a key line is "name=value"; names are
// compared without regard to ASCII case; blanks around names, '=' and values do not count;
// the first matching section and the first matching key in it win; lines starting with ';'
// are comments. Lines end in CRLF or LF. Names and values are GBK bytes to the caller. The file
// is GBK text like the original program's, or UTF-8 as editors on Linux save it: a file that
// starts with a UTF-8 byte-order mark, or whose bytes are valid UTF-8 with characters beyond
// ASCII in them, is read as UTF-8 (names and values converted) and stays UTF-8 when written;
// every other file, all-ASCII ones too, is GBK and stays GBK.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace audio {

// A larger file is no settings file: it reads as missing and is never written (copying it on
// every change would take long and double it on disk).
inline constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

// The key's value, as a caller with a buffer of bufferSize bytes (terminating zero
// included) would get it: at most bufferSize - 1 bytes, ending at the first zero byte. A
// missing, unreadable or too large file, section or key gives empty text.
std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::size_t bufferSize = 10240);

// Sets the key's value, creating the file, the section or the key when missing. Every other
// byte of the file stays as it was. The file is replaced atomically (temporary file in the
// same directory, flushed to disk, then renamed over it), so a failure at any point leaves
// the old file whole. When `path` is a symbolic link, the file it points to is replaced (in
// that file's own folder) and the link stays. A failure, with the error of what failed, when
// nothing was written: a read-only file or directory, a full disk, an unreadable old file,
// links in a circle; EFBIG: the old file is over kMaxSettingsFileSize; EINVAL: a CR or LF in
// the section, key or value.
base::Outcome writeProfileString(const std::string& path, std::string_view section,
                                 std::string_view key, std::string_view value);

}  // namespace audio
