#pragma once
// The window layout: one row per control, in creation order (later rows stack above earlier
// siblings). The builder in main_window.cpp turns rows into widgets; moving a control is a
// one-row change here.

#include <QString>
#include <Qt>
#include <array>
#include <vector>

namespace ui {

enum class Kind {
    Label,             // QLabel
    TransparentLabel,  // ui::TransparentLabel
    PictureBox,        // ui::PictureBox
    Slider,            // QSlider
    OwnerDrawnButton,  // ui::OwnerDrawnButton
    PushButton,        // QPushButton
    ComboBox,          // QComboBox, a drop-down list
    TabControl,        // ui::TabControl
    Frame,             // ui::ClipFrame
    Timer,             // QTimer, never shown
};

enum class Align {
    Default,      // the control's own default
    TopLeftWrap,  // left, top, wrapping at word boundaries
    LeftCentred,  // left, vertically centred, single line
};

// An RGB colour as 0xRRGGBB; kDefault leaves the system colour.
inline constexpr int kDefault = -1;

struct TextFont {
    const char* face;  // nullptr: the default face; ignored when pixelHeight is 0
    int pixelHeight;   // 0: the default GUI font
    int weight;        // 400 or 700
};

inline constexpr TextFont kDefaultFont{nullptr, 0, 400};

struct Control {
    Kind kind;
    const char* name;
    const char* parent;            // nullptr: the window
    int page;                      // page of 选择夹1 for its children, else -1
    int left, top, width, height;  // height 0: the control's natural height
    const char* text;              // "\r\n" is a line break
    TextFont font;
    int textColour;
    int background;
    Align align;
    bool visible;
    Qt::CursorShape cursor;
    int picture;  // n: the layout picture of 图片框n; 0: none
};

inline constexpr char kTabControlName[] = "选择夹1";

// The caption and the heading width of each page of 选择夹1. The widths put the four grey
// bars of the top strip between the headings.
struct TabPage {
    const char* caption;
    int headingWidth;
};
inline constexpr int kTabHeadingHeight = 22;
extern const std::array<TabPage, 5> kTabPages;

inline constexpr char kWindowCaption[] = "YY主持 主播 直播 快手直播录段子必备音效软件";
// The outer size, frame included, that the centring rule uses.
inline constexpr int kOuterWidth = 402;
inline constexpr int kOuterHeight = 516;
// The client area: the tab control's width, and the bottom row (486) plus a margin.
inline constexpr int kClientWidth = 400;
inline constexpr int kClientHeight = 490;

// Every control of the window: the fixed rows followed by the 90 clip buttons.
const std::vector<Control>& windowControls();

// A layout text as a Qt widget shows it: "\r\n" becomes a line break.
QString displayText(const char* text);

}  // namespace ui
