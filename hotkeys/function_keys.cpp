#include "hotkeys/function_keys.h"

#include "audio/clip_bank.h"
#include "audio/clip_player.h"
#include "hotkeys/hotkey_table.h"

namespace hotkeys {

// clang-format off
const std::array<FunctionKeyBinding, 12> kFunctionKeyBindings = {{
    {112, 3},   // F1  多人笑声F1
    {113, 4},   // F2  群众笑声F2
    {114, 6},   // F3  欢呼掌声F3
    {115, 8},   // F4  轻微掌声F4
    {116, 20},  // F5  贱笑F5
    {117, 52},  // F6  Marvek笑声F6
    {118, 39},  // F7  鞭打男人F7
    {119, 42},  // F8  男孩哭声F8
    {120, 54},  // F9  打架现场F9
    {121, 23},  // F10 心跳声F10
    {122, 9},   // F11 羡慕声F11
    {123, 10},  // F12 鄙视声F12
}};
// clang-format on

void registerFunctionKeys() {
    for (const FunctionKeyBinding& binding : kFunctionKeyBindings) {
        const audio::ClipButton* button = audio::findClipButton(binding.button);
        // The action runs the button's click handler on the hotkey's thread; the id is not
        // needed.
        RegisterHotkey([button](std::int32_t) { audio::onClipButtonClicked(*button); },
                       binding.keyCode, 0, 0, 0);
    }
}

}  // namespace hotkeys
