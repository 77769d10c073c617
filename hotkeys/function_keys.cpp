#include "hotkeys/function_keys.h"

#include "hotkeys/hotkey_service.h"
#include "hotkeys/virtual_keys.h"

namespace hotkeys {

using vk::functionKey;

// clang-format off
const std::array<FunctionKeyBinding, 12> kFunctionKeyBindings = {{
    {functionKey(1), 3},    // 多人笑声F1
    {functionKey(2), 4},    // 群众笑声F2
    {functionKey(3), 6},    // 欢呼掌声F3
    {functionKey(4), 8},    // 轻微掌声F4
    {functionKey(5), 20},   // 贱笑F5
    {functionKey(6), 52},   // Marvek笑声F6
    {functionKey(7), 39},   // 鞭打男人F7
    {functionKey(8), 42},   // 男孩哭声F8
    {functionKey(9), 54},   // 打架现场F9
    {functionKey(10), 23},  // 心跳声F10
    {functionKey(11), 9},   // 羡慕声F11
    {functionKey(12), 10},  // 鄙视声F12
}};
// clang-format on

void registerFunctionKeys(HotkeyService& service, std::function<void(int button)> clickButton) {
    for (const FunctionKeyBinding& binding : kFunctionKeyBindings) {
        // The id is not needed.
        service.RegisterHotkey(
            [clickButton, button = binding.button](std::int32_t) { clickButton(button); },
            binding.keyCode, 0, 0, 0);
    }
}

}  // namespace hotkeys
