#pragma once
// File helpers for the settings tests: the shared ones, and the settings file's names.

#include <string>

#include "tests/support/test_base.h"

namespace settingstest {

using TempDir = testsupport::TemporaryDirectory;
using testsupport::readFile;
using testsupport::writeFile;

bool exists(const std::string& path);

// The settings file's section and key in GBK.
inline const std::string kSection = "\xC9\xE8\xD6\xC3";  // 设置
inline const std::string kKey = "\xCD\xA8\xB5\xC0";      // 通道

}  // namespace settingstest
