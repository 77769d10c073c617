// F1 to F12: the bindings agree with the clip buttons' captions, are registered in key order,
// and each one's action plays its own button's clip through the audio library.

#include "hotkeys/function_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/bass_binding.h"
#include "audio/clip_player.h"
#include "hotkeys/hotkey_service.h"
#include "resources/store.h"
#include "ui/clip_buttons.h"

namespace hotkeys {
namespace {

// Index i stands for key F(i+1), so F1 must have code 112 and F12 code 123. The bound set is then
// compared with the set found from captions, which catches both unbound buttons and bindings whose
// caption names no key.
TEST(FunctionKeys, BindingsMatchTheButtonsThatNameTheirKey) {
    std::set<int> bound;
    for (std::size_t i = 0; i < kFunctionKeyBindings.size(); ++i) {
        const FunctionKeyBinding& binding = kFunctionKeyBindings[i];
        const int key = static_cast<int>(i) + 1;
        EXPECT_EQ(binding.keyCode, 111 + key);
        const ui::ClipButton* button = ui::findClipButton(binding.button);
        ASSERT_NE(button, nullptr) << "按钮" << binding.button;
        const std::string caption = button->caption;
        const std::string suffix = "F" + std::to_string(key);
        EXPECT_EQ(caption.substr(caption.size() - suffix.size()), suffix) << caption;
        bound.insert(binding.button);
    }
    // Every button whose caption names a function key is bound.
    const std::regex namesKey(".*F(1[0-2]|[1-9])$");
    // The pattern accepts only F1 to F12 at the end of a caption. A caption ending in F13 or F0
    // does not match, because the captured digits must reach the end.
    std::set<int> withKey;
    for (const ui::ClipButton& button : ui::kClipButtons)
        if (std::regex_match(button.caption, namesKey)) withKey.insert(button.button);
    EXPECT_EQ(bound, withKey);
}

TEST(FunctionKeys, RegisteredInKeyOrderEachPlayingItsButton) {
    const char* buildDir = std::getenv("SB_BUILD_DIR");
    ASSERT_NE(buildDir, nullptr);
    char logTemplate[] = "/tmp/sb_function_keys_XXXXXX";
    const int fd = mkstemp(logTemplate);
    ASSERT_GE(fd, 0);
    close(fd);
    // The variable is set before the Binding loads the recording library, and that library writes
    // its call log to this file.
    setenv("SB_BASS_LOG", logTemplate, 1);
    // Never destroyed: the detached hotkey threads may outlive the test.
    auto* library = new audio::bass::Binding(std::string(buildDir) +
                                             "/tests/recording_audiolib/librecording_bass.so");
    auto* player = new audio::ClipPlayer(*library);
    library->Init(-1, 44100, 0, nullptr, nullptr);

    std::vector<int> periods;
    HotkeyService::Options options;
    options.pollTimerStarter = [&periods](int period) { periods.push_back(period); };
    // With a null source nothing is ever down, so registering never fires an action by itself.
    HotkeyService service(nullptr, std::move(options));
    registerFunctionKeys(service, [player](int button) { player->onClipButtonClicked(button); });

    // Twelve registrations start the poll timer only once, at 10 ms.
    EXPECT_EQ(periods, std::vector<int>{10});
    const auto& entries = service.table().entries;
    ASSERT_EQ(entries.size(), 12u);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HotkeyEntry& e = entries[i];
        // Ids count up from 1000001 in registration order, and key codes run 112 to 123 in the
        // same order as the binding table.
        EXPECT_EQ(e.id, 1000001 + static_cast<int>(i));
        EXPECT_EQ(e.keyCode, 112 + static_cast<int>(i));
        EXPECT_EQ(e.modifierMask, 0);
        EXPECT_EQ(e.secondKey, 0);
        EXPECT_EQ(e.fired, 0);
        // Run here rather than on a thread; the clip is told apart by where its bytes are.
        e.action(e.id);
        const auto& clip = resources::ClipBlock(kFunctionKeyBindings[i].button);
        char address[32];
        // The comparison needs the log's third word to be the clip content's address written in
        // this same %p form.
        std::snprintf(address, sizeof address, "%p",
                      static_cast<const void*>(clip.content().data()));
        expected.push_back(address);
    }

    std::ifstream log(logTemplate);
    std::vector<std::string> created;
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string call, mem, pointer;
        words >> call >> mem >> pointer;
        if (call == "BASS_StreamCreateFile") created.push_back(pointer);
    }
    EXPECT_EQ(created, expected);
    std::set<std::string> distinct(expected.begin(), expected.end());
    // Equal sizes mean no two bindings point at the same clip bytes.
    EXPECT_EQ(distinct.size(), expected.size()) << "twelve different clips";

    unlink(logTemplate);
}

}  // namespace
}  // namespace hotkeys
