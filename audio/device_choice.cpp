#include "audio/device_choice.h"

#include <climits>
#include <cstdint>

#include "audio/bass_binding.h"
#include "audio/settings_file.h"
#include "base/gbk.h"

namespace audio {

namespace {

constexpr DWORD kFrequency = 44100;
constexpr std::size_t kValueBuffer = 10240;

// Full-width GBK digits, signs and letters (A3 A1..A3 FE) become ASCII, the ideographic space
// (A1 A1) a space; every other two-byte character stays whole, so its second byte is never
// taken for a character of its own.
std::string halfWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (base::gbk::isLeadByte(b) && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (b == 0xA3 && next >= 0xA1 && next <= 0xFE) {
                out.push_back(static_cast<char>(next - 0x80));
            } else if (b == 0xA1 && next == 0xA1) {
                out.push_back(' ');
            } else {
                out.push_back(text[i]);
                out.push_back(text[i + 1]);
            }
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string settingsFilePath(const std::string& runDirectory) { return runDirectory + "/配置.ini"; }

int parseDeviceNumber(std::string_view gbkText) {
    std::string s = halfWidth(gbkText);
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A number beyond the int range saturates at INT_MAX / INT_MIN rather than wrapping: a
    // stored number too big for any device must stay too big, not come back as some small
    // device number or turn negative (-1 would mean the default device).
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t(INT_MAX) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    if (negative) return static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

std::optional<OutputDevice> outputDevice(bass::Binding& library, int device) {
    BASS_DEVICEINFO info{};
    if (!library.GetDeviceInfo(static_cast<DWORD>(device), &info)) return std::nullopt;
    return OutputDevice{info.name ? info.name : "", info.driver ? info.driver : "",
                        (info.flags & BASS_DEVICE_INIT) != 0};
}

OutputDevices listOutputDevices(bass::Binding& library) {
    OutputDevices devices;
    devices.reserve(kLastDevice);
    for (int i = 1; i <= kLastDevice; ++i) devices.push_back(outputDevice(library, i));
    return devices;
}

std::optional<int> storedDeviceNumber(const std::string& runDirectory) {
    const std::string stored = readProfileString(settingsFilePath(runDirectory), kSettingsSection,
                                                 kDeviceKey, kValueBuffer);
    if (stored.empty()) return std::nullopt;
    return parseDeviceNumber(stored);
}

std::optional<std::string> storedDeviceName(const std::string& runDirectory) {
    const std::string stored = readProfileString(settingsFilePath(runDirectory), kSettingsSection,
                                                 kDeviceNameKey, kValueBuffer);
    if (stored.empty()) return std::nullopt;
    return base::gbk::toUtf8(stored);
}

void openOutput(bass::Binding& library, int device, void* window) {
    library.Init(device, kFrequency, 0, window, nullptr);
}

base::Outcome switchOutput(bass::Binding& library, int device, const std::string& serverName,
                           void* window, const std::string& runDirectory) {
    library.Free();
    openOutput(library, device, window);
    const std::string path = settingsFilePath(runDirectory);
    base::Outcome saved =
        writeProfileString(path, kSettingsSection, kDeviceKey, std::to_string(device));
    // A name that GBK cannot spell is not stored: read back, it would name no device.
    const std::string gbkName = base::gbk::fromUtf8(serverName);
    if (!saved || serverName.empty() || base::gbk::toUtf8(gbkName) != serverName) return saved;
    return writeProfileString(path, kSettingsSection, kDeviceNameKey, gbkName);
}

}  // namespace audio
