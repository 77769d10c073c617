#pragma once
// The ninety clip buttons: where each sits, what it says, which key also fires it and which
// block it plays. One row per button; the window builder turns rows into push buttons.

#include <array>

#include "resources/store.h"

namespace audio {

struct ClipButton {
    const char* name;     // control name, 按钮1 … 按钮90
    int page;             // page of 选择夹1: 0, 1 or 2
    int left, top;        // relative to the tab control's top-left corner
    const char* caption;  // shown centred in the default GUI font
    int functionKey;      // 1..12 for F1..F12, 0 for none
    int button;           // the number in the name, which picks the ClipBlock

    const resources::ResourceBlob& clip() const { return resources::ClipBlock(button); }
};

inline constexpr int kClipButtonWidth = 72;
inline constexpr int kClipButtonHeight = 32;

extern const std::array<ClipButton, 90> kClipButtons;

// The row of 按钮<button>, or nullptr.
const ClipButton* findClipButton(int button);

}  // namespace audio
