/*
 * Reads the stored stop-key setting from the settings file in the run directory and registers that
 * key with the hotkey service, to run the player's stop handler.
 */
#include "app/stop_key.h"

#include "audio/clip_player.h"
#include "audio/device_choice.h"
#include "audio/settings_file.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/stop_key.h"

namespace app {

std::int32_t registerStopKey(hotkeys::HotkeyService& hotkeyService, const std::string& runDirectory,
                             audio::ClipPlayer& player) {
    // The callback captures `player` by reference and ignores the id it gets, so the player must
    // outlive the registration.
    const std::string stored = audio::readProfileString(
        audio::settingsFilePath(runDirectory), audio::kSettingsSection, hotkeys::kStopKeySetting);
    // Runs on the hotkey's own thread, as the F-keys' play sequences do.
    return hotkeys::registerStopKey(hotkeyService, hotkeys::stopKeyFromSetting(stored),
                                    [&player](std::int32_t) { player.onStopClicked(); });
}

}  // namespace app
