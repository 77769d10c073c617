#pragma once
// F1 to F12: each plays the clip of one button, exactly as a click on it does.

#include <array>
#include <cstdint>
#include <functional>

namespace hotkeys {

class HotkeyService;

struct FunctionKeyBinding {
    std::int32_t keyCode;  // virtual key, F1 = vk::kF1
    int button;            // plays 按钮<button>
};

// In registration order, F1 first.
extern const std::array<FunctionKeyBinding, 12> kFunctionKeyBindings;

// Creation handler: registers the twelve bindings with `service` in table order, no modifier,
// no second key, the default period (the first one starts the poll timer). Each binding's
// action runs `clickButton` with its button number, on the hotkey's thread.
void registerFunctionKeys(HotkeyService& service, std::function<void(int button)> clickButton);

}  // namespace hotkeys
