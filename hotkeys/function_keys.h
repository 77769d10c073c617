#pragma once
// F1 to F12: each plays the clip of one button, exactly as a click on it does.

#include <array>
#include <cstdint>

namespace hotkeys {

struct FunctionKeyBinding {
    std::int32_t keyCode;  // virtual key, F1 = 112
    int button;            // plays 按钮<button>
};

// In registration order, F1 first.
extern const std::array<FunctionKeyBinding, 12> kFunctionKeyBindings;

// Start-up, creation handler: registers the twelve bindings in table order, no modifier, no
// second key, the default period (the first one starts the poll timer).
void registerFunctionKeys();

}  // namespace hotkeys
