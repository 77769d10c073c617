#pragma once
// Small file helpers for the settings tests.

#include <string>

namespace settingstest {

// A fresh directory under /tmp, removed with everything in it at the end.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::string listing() const;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// The settings file's section and key in GBK.
inline const std::string kSection = "\xC9\xE8\xD6\xC3";  // 设置
inline const std::string kKey = "\xCD\xA8\xB5\xC0";      // 通道

}  // namespace settingstest
