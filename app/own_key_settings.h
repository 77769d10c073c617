#pragma once
// The user's own keys in 配置.ini: section 快捷键, one key per clip button, 按钮54=Ctrl+Shift+F5.
//
// A cleared key is written as an empty value (按钮54=): the settings writer changes one key
// and keeps every other byte, and has no way to take a line out; an empty value reads as no
// key, the same as a missing line.

#include <map>
#include <string>

#include "base/outcome.h"

namespace app {

// The keys the file at `settingsFile` keeps, as UTF-8 text by button number: each 按钮1 to
// 按钮90 that has a value.
std::map<int, std::string> storedOwnKeys(const std::string& settingsFile);

// Writes the button's key (UTF-8 text; empty for none).
base::Outcome storeOwnKey(const std::string& settingsFile, int button, const std::string& text);

}  // namespace app
