/*
 * Keeps each clip button's own key in the 快捷键 section, turning names and values between UTF-8 and
 * the GBK bytes the settings reader and writer take.
 */
#include "app/own_key_settings.h"

#include "audio/settings_file.h"
#include "base/gbk.h"
#include "ui/clip_buttons.h"

namespace app {

namespace {

// Names in the file are GBK bytes to the settings reader and writer.
std::string gbkSection() { return base::gbk::fromUtf8("快捷键"); }
std::string gbkKeyOf(int button) { return base::gbk::fromUtf8("按钮" + std::to_string(button)); }

}  // namespace

// An empty value is skipped, so a cleared key and a missing line both leave the button out of the
// map.
std::map<int, std::string> storedOwnKeys(const std::string& settingsFile) {
    const std::string section = gbkSection();
    std::map<int, std::string> stored;
    for (int button = 1; button <= ui::kClipCount; ++button) {
        const std::string value = audio::readProfileString(settingsFile, section, gbkKeyOf(button));
        if (!value.empty()) stored[button] = base::gbk::toUtf8(value);
    }
    return stored;
}

base::Outcome storeOwnKey(const std::string& settingsFile, int button, const std::string& text) {
    return audio::writeProfileString(settingsFile, gbkSection(), gbkKeyOf(button),
                                     base::gbk::fromUtf8(text));
}

}  // namespace app
