#pragma once
// The output device, remembered in 配置.ini (section 设置, key 通道) in the run directory. The
// drop-down list that picks it is wired in app/device_list.cpp.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/bass_binding.h"
#include "base/outcome.h"

namespace audio {

// Section and key of the stored device number, in GBK.
inline constexpr std::string_view kSettingsSection = "\xC9\xE8\xD6\xC3";  // 设置
inline constexpr std::string_view kDeviceKey = "\xCD\xA8\xB5\xC0";        // 通道
// The server's name of the stored device, beside its number: numbers move when devices come
// and go, names stay.
inline constexpr std::string_view kDeviceNameKey = "\xCD\xA8\xB5\xC0\xC3\xFB";  // 通道名

// run directory + "/配置.ini".
std::string settingsFilePath(const std::string& runDirectory);

// The stored text read as a decimal number: full-width GBK characters (A3 xx) count as
// their ASCII forms and the ideographic space (A1 A1) as a space; then leading white space,
// one sign and the digits up to the first other character. No digits: 0.
int parseDeviceNumber(std::string_view gbkText);

// Devices are numbered from 1; the device loop asks for each of 1..kLastDevice.
inline constexpr int kLastDevice = 128;

// An output device as the library describes it.
struct OutputDevice {
    std::string name;        // shown to the user (UTF-8)
    std::string serverName;  // the sound server's name for it (the library's driver field)
    bool open = false;       // the output is initialised on it
    bool operator==(const OutputDevice&) const = default;
};

// Devices 1..kLastDevice as the library gave them; nothing where it had none.
using OutputDevices = std::vector<std::optional<OutputDevice>>;

// Output device `device`, or nothing when the library has no such device.
std::optional<OutputDevice> outputDevice(bass::Binding& library, int device);

// The device loop: asks for each of 1..kLastDevice in order.
OutputDevices listOutputDevices(bass::Binding& library);

// The device number stored in the settings file; nothing when the value is empty or missing.
std::optional<int> storedDeviceNumber(const std::string& runDirectory);

// The server name stored beside the number (GBK in the file, UTF-8 here); nothing when there
// is none.
std::optional<std::string> storedDeviceName(const std::string& runDirectory);

// Initialises audio output on `device` (-1: the default device); `window` goes to the library.
void openOutput(bass::Binding& library, int device, void* window);

// A user's choice: frees the output, opens it on `device` and stores the number, then the
// device's server name when it has one. A failure, with its error, when either could not be
// stored.
base::Outcome switchOutput(bass::Binding& library, int device, const std::string& serverName,
                           void* window, const std::string& runDirectory);

}  // namespace audio
