#pragma once
// GBK (code page 936) text, the 8-bit text of the settings file and the tray tip, to and from
// the UTF-8 the rest of the program uses. glibc iconv does the work.

#include <string>
#include <string_view>

namespace base::gbk {

// A character that has no GBK form, or a malformed input sequence, becomes '?', so a
// conversion always gives some text.
std::string fromUtf8(std::string_view utf8);
std::string toUtf8(std::string_view gbk);

// True when byte b starts a two-byte GBK character (the next byte belongs to it).
bool isLeadByte(unsigned char b);

}  // namespace base::gbk
