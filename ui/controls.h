#pragma once
// The window's controls by what they are for, as the builder made them from the layout table.
// Every pointer is set once the window is built (the builder stops the program when the layout
// lacks one), so the code that wires them never looks a control up by its name.

#include <array>

#include "ui/clip_buttons.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace ui {

class ClipFrame;
class OwnerDrawnButton;
class PictureBox;
class TabControl;
class TransparentLabel;

// 图片框1 … 图片框12.
inline constexpr int kPictureBoxCount = 12;

struct Controls {
    // The clip button that plays clip `number` (按钮<number>); nullptr outside 1 … kClipCount.
    QPushButton* clipButton(int number) const {
        return number >= 1 && number <= kClipCount ? clipButtons[number - 1] : nullptr;
    }
    // 图片框<number>; nullptr outside 1 … kPictureBoxCount.
    PictureBox* pictureBox(int number) const {
        return number >= 1 && number <= kPictureBoxCount ? pictureBoxes[number - 1] : nullptr;
    }

    std::array<QPushButton*, kClipCount> clipButtons{};
    std::array<PictureBox*, kPictureBoxCount> pictureBoxes{};
    TabControl* tabs = nullptr;                         // 选择夹1
    OwnerDrawnButton* stopButton = nullptr;             // 超级按钮1
    QSlider* volumeSlider = nullptr;                    // 滑块条1
    QComboBox* deviceList = nullptr;                    // 组合框1
    std::array<OwnerDrawnButton*, 2> webPageButtons{};  // 超级按钮2, 超级按钮3
    QLabel* studioLabel = nullptr;                      // 标签1, the studio's name
    ClipFrame* bannerFrame = nullptr;                   // 外形框1
    TransparentLabel* bannerLabel = nullptr;            // 透明标签3, the contact banner
    TransparentLabel* chatLink = nullptr;  // 透明标签4, hidden; its text is the address
    TransparentLabel* chatArea = nullptr;  // 透明标签5, opens the chat link
    QTimer* slideshowClock = nullptr;      // 时钟1
    // 按钮91: hidden, toggles the window like the tray icon. Not a clip button.
    QPushButton* trayButton = nullptr;
};

}  // namespace ui
