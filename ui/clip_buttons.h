#pragma once
// The clip buttons: where each sits, what it says and which clip it plays. One row per button;
// the window builder turns rows into push buttons. How many there are and their captions come
// from the clip bank (resources/clip_bank.h, made from the clip catalogue).

#include <array>

#include "resources/clip_bank.h"

namespace ui {

struct ClipButton {
    const char* name;     // control name, 按钮1 … 按钮90
    int page;             // page of 选择夹1: 0, 1 or 2
    int left, top;        // relative to the tab control's top-left corner
    const char* caption;  // the clip bank's; shown centred in 宋体 at 12 px
    int button;           // the number in the name, which picks the clip it plays
};

// How many clip buttons (and clips) the board has.
inline constexpr int kClipCount = resources::clip_bank::kClipCount;

inline constexpr int kClipButtonWidth = 72;
inline constexpr int kClipButtonHeight = 32;

extern const std::array<ClipButton, kClipCount> kClipButtons;

// The row of 按钮<button>, or nullptr.
const ClipButton* findClipButton(int button);

}  // namespace ui
