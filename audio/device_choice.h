#pragma once
// The output device, chosen in the drop-down list 组合框1 and remembered in 配置.ini
// (section 设置, key 通道) in the run directory.

#include <string>
#include <string_view>

class QComboBox;

namespace audio {

// Section and key of the stored device number, in GBK.
inline constexpr std::string_view kSettingsSection = "\xC9\xE8\xD6\xC3";  // 设置
inline constexpr std::string_view kDeviceKey = "\xCD\xA8\xB5\xC0";        // 通道

// run directory + "/配置.ini".
std::string settingsFilePath(const std::string& runDirectory);

// The stored text read as a decimal number: full-width GBK characters (A3 xx) count as
// their ASCII forms and the ideographic space (A1 A1) as a space; then leading white space,
// one sign and the digits up to the first other character. No digits: 0.
int parseDeviceNumber(std::string_view gbkText);

// Start-up, step 9 of the creation handler, in one call: fills the list, initialises the
// audio library on the stored device (or the default one) and selects its item, then binds
// the list's choices to onDeviceChosen. `window` is passed on to the library's Init.
void installDeviceChoice(QComboBox* list, void* window, const std::string& runDirectory);

// The parts of installDeviceChoice.
// Device loop, stored number, Init and selection. Never writes the settings file.
void chooseOutputDeviceAtStart(QComboBox* list, void* window, const std::string& runDirectory);
// A user's choice (also of the item already selected): Free, Init on the item's device,
// store its number. False when the number could not be stored (errno tells why).
bool onDeviceChosen(QComboBox* list, void* window, const std::string& runDirectory);

}  // namespace audio
