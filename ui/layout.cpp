/*
 * Holds the window's layout as data: a fixed table of control rows, the five tab headings, and a
 * function that appends one push-button row per clip button to the fixed rows. The window builder
 * walks the rows in order, so a row's position decides its parent's availability and its stacking
 * among siblings. Rows refer to parents by name: kWin puts a control on the window, kTab on page
 * `page` of the tab control. displayText turns the rows' "\r\n" line breaks into what Qt widgets
 * show.
 */
#include "ui/layout.h"

#include "ui/clip_buttons.h"
#include "ui/deployment.h"
#include "ui/fonts.h"

namespace ui {

namespace {

// Colours are 0xRRGGBB and none of them equals kDefault (-1), so even kBlack (0) is applied rather
// than read as "leave the system colour".
constexpr int kRed = 0xFF0000;
constexpr int kGrey = 0x808080;
constexpr int kBlue = 0x0000FF;
constexpr int kBlack = 0x000000;
constexpr int kSkyBlue = 0x0088FF;
constexpr int kPink = 0xFF5080;
constexpr int kMint = 0x00E080;  // where no picture covers a box on pages 3 and 4

// The leading spaces indent each paragraph, and "\r\n" becomes a line break through displayText;
// 标签2 shows it with TopLeftWrap, so the rest wraps at its 384 px width.
constexpr char kStudioText[] =
    "    【Zorvan音频工作室】创于2013年8月，创始人：【Zorvan】\r\n"
    "    自2011年开始接触声卡调试业务以来，一直致力于人声的创作及声卡效果的调试力求让更多的音乐"
    "爱好者们享受更好的效果服务，所以不管您是几千元的高级声卡还是几百元的普通声卡，我们都会为您"
    "调试最适合您的最优质的效果，相信专业、相信品牌的力量！所有外置声卡、内置声卡都可以调试！";

// kWin (nullptr) makes the window the parent; kTab matches the tab control's object name, which
// the builder resolves to the page given in the row's page column.
constexpr const char* kWin = nullptr;
constexpr const char* kTab = kTabControlName;
// Weight 400 is normal and 700 bold; a nonzero pixel height selects layoutFont, and a nullptr face
// there means the default face at that height.
constexpr TextFont kSong14{kSongFace, 14, 400};
constexpr TextFont kKai16{kKaiFace, 16, 400};
constexpr TextFont kKai19Bold{kKaiFace, 19, 700};
constexpr TextFont kYaHei14{kYaHeiFace, 14, 400};
constexpr TextFont kPlain12{nullptr, 12, 400};
// The clip buttons': the default GUI font of a Chinese system, 宋体 at 12 px, whose Latin glyphs
// are half as wide as its hanzi (those of the CJK sans are wider, and the longer captions did not
// fit their buttons).
constexpr TextFont kCaptionFont = kPlain12;
constexpr TextFont kPlain14{nullptr, 14, 400};
constexpr TextFont kBold12{nullptr, 12, 700};
constexpr TextFont kBold14{nullptr, 14, 700};
// The builder only sets a cursor when it differs from the arrow, so kArrow rows keep the cursor
// they inherit.
constexpr auto kArrow = Qt::ArrowCursor;
constexpr auto kHand = Qt::PointingHandCursor;
// Align::Default leaves a label's own alignment and word wrap untouched.
constexpr auto kPlain = Align::Default;

// clang-format off
const Control kFixedControls[] = {
//   kind                    name         parent page left top  w    h    text                 font          text colour background alignment         visible cursor picture
    // The tab control comes first so that every other child of the window stacks above it.
    {Kind::TabControl,       "选择夹1",    kWin, -1,   0,   5, 400, 230, "",                  kSong14,      kDefault, kDefault,  kPlain,             true,  kArrow, 0},

    // Page 3: the studio text and the three slideshow boxes.
    {Kind::Label,            "标签2",      kTab,  3,   0,  27, 384,  95, kStudioText,         kPlain14,     kSkyBlue, kDefault,  Align::TopLeftWrap, true,  kArrow, 0},
    {Kind::PictureBox,       "图片框4",    kTab,  3,   1, 123, 130, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 0},
    {Kind::PictureBox,       "图片框5",    kTab,  3, 133, 123, 130, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 0},
    {Kind::PictureBox,       "图片框6",    kTab,  3, 265, 123, 130, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 0},

    // Page 4: the gallery and the large web-site button.
    {Kind::PictureBox,       "图片框7",    kTab,  4,   2,  32, 100, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 7},
    {Kind::PictureBox,       "图片框10",   kTab,  4, 106,  32, 100, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 10},
    {Kind::PictureBox,       "图片框11",   kTab,  4, 210,  32, 180, 100, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 11},
    {Kind::PictureBox,       "图片框9",    kTab,  4,   2, 136, 100,  90, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 9},
    {Kind::PictureBox,       "图片框12",   kTab,  4, 106, 136, 230,  90, "",                  kDefaultFont, kDefault, kMint,     kPlain,             true,  kArrow, 12},
    {Kind::OwnerDrawnButton, "超级按钮2",  kTab,  4, 340, 171,  50,  50, "进入\r\n官网",      kKai19Bold,   kDefault, kDefault,  kPlain,             true,  kArrow, 0},

    // Top strip: the red line above the tabs and the grey bars between the headings.
    {Kind::Label,            "标签4",      kWin, -1,   6,   2, 398,   2, "",                  kDefaultFont, kDefault, kRed,      kPlain,             true,  kArrow, 0},
    {Kind::Label,            "标签3",      kWin, -1,  75,   4,   4,  23, "",                  kDefaultFont, kDefault, kGrey,     kPlain,             true,  kArrow, 0},
    {Kind::Label,            "标签5",      kWin, -1, 157,   4,   4,  23, "",                  kDefaultFont, kDefault, kGrey,     kPlain,             true,  kArrow, 0},
    {Kind::Label,            "标签6",      kWin, -1, 232,   4,   4,  23, "",                  kDefaultFont, kDefault, kGrey,     kPlain,             true,  kArrow, 0},
    {Kind::Label,            "标签7",      kWin, -1, 314,   4,   4,  23, "",                  kDefaultFont, kDefault, kGrey,     kPlain,             true,  kArrow, 0},

    // Volume row.
    {Kind::TransparentLabel, "透明标签1",  kWin, -1,   8, 238,  72,  24, "音量调节：",        kKai16,       kBlue,    kDefault,  kPlain,             true,  kArrow, 0},
    {Kind::PictureBox,       "图片框3",    kWin, -1,  83, 237, 229,  28, "",                  kDefaultFont, kDefault, kGrey,     kPlain,             true,  kArrow, 0},
    {Kind::Slider,           "滑块条1",    kWin, -1,  84, 238, 228,  26, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             true,  kHand,  0},
    {Kind::OwnerDrawnButton, "超级按钮1",  kWin, -1, 317, 237,  72,  28, "停止播放",          kPlain12,     kDefault, kDefault,  kPlain,             true,  kArrow, 0},

    // Banner.
    {Kind::PictureBox,       "图片框1",    kWin, -1,   0, 268, 400,  80, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             true,  kArrow, 1},

    // Non-visual.
    {Kind::Timer,            "时钟1",      kWin, -1,  48, 304,  32,  24, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             false, kArrow, 0},

    // Output device row.
    {Kind::Label,            "标签8",      kWin, -1,   4, 352, 180,  24, "如果没有声音,请选择通道：", kPlain14, kBlue, kDefault,  Align::LeftCentred, true,  kArrow, 0},
    {Kind::ComboBox,         "组合框1",    kWin, -1, 184, 354, 208,   0, "",                  kDefaultFont, kBlue,    0xFFFFFF,  kPlain,             true,  kArrow, 0},

    // Bottom area.
    {Kind::PictureBox,       "图片框2",    kWin, -1,   2, 375, 110, 110, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             true,  kArrow, 2},
    {Kind::Label,            "标签1",      kWin, -1, 120, 383, 272,  24, "Zorvan工作室独家不卡麦选择声卡通道播放", kBold14, kPink, kDefault, Align::LeftCentred, true, kArrow, 0},
    {Kind::TransparentLabel, "透明标签5",  kWin, -1, 328, 410,  64,  28, "",                  kDefaultFont, kBlack,   kDefault,  kPlain,             true,  kArrow, 0},
    // Above the click area around it, so that its hand cursor shows.
    {Kind::PictureBox,       "图片框8",    kWin, -1, 328, 415,  61,  16, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             true,  kHand,  8},
    {Kind::TransparentLabel, "透明标签4",  kWin, -1, 256, 416,  24,  24, kChatLink,           kDefaultFont, kBlack,   kDefault,  kPlain,             false, kArrow, 0},
    {Kind::Label,            "标签10",     kWin, -1, 120, 432, 240,  24, "标有快捷键的音效，可以按快捷键实现", kBold12, kPink, kDefault, Align::LeftCentred, true, kArrow, 0},
    {Kind::PushButton,       "按钮91",     kWin, -1, 352, 432,  40,  24, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             false, kArrow, 0},
    {Kind::Frame,            "外形框1",    kWin, -1, 114, 462, 212,  24, "",                  kDefaultFont, kDefault, kDefault,  kPlain,             true,  kArrow, 0},
    {Kind::TransparentLabel, "透明标签3",  "外形框1", -1, 1, 1, 212,  48, "",                  kYaHei14,     kBlack,   kDefault,  kPlain,             true,  kArrow, 0},
    {Kind::OwnerDrawnButton, "超级按钮3",  kWin, -1, 326, 462,  70,  24, "进入官网",          kBold12,      kDefault, kDefault,  kPlain,             true,  kArrow, 0},
};
// clang-format on

}  // namespace

// Heading boundaries fall at the running sums 77, 159, 234 and 316, and each grey bar's centre
// (left plus half of its 4 px width) lands on one: 75+2=77, 157+2=159, 232+2=234, 314+2=316. The
// widths add up to 398, within the 400 px tab control; changing a caption width moves a boundary
// away from its bar.
const std::array<TabPage, 5> kTabPages = {{
    {"主播常用 ", 77},
    {" 主持常用 ", 82},
    {"更多音效 ", 75},
    {" 作者心声 ", 82},
    {" 官方网站", 82},
}};

// Built once, on the first call, into a function-local static, and returned by reference for the
// program's lifetime. The clip button rows come after every fixed row, in kClipButtons order, so
// each clip button stacks above the fixed controls that share its page.
const std::vector<Control>& windowControls() {
    static const std::vector<Control> controls = [] {
        std::vector<Control> rows(std::begin(kFixedControls), std::end(kFixedControls));
        for (const ClipButton& b : kClipButtons) {
            // Every clip button has the same size and starts at kCaptionFont; the builder then
            // shrinks the font of each PushButton row until its caption fits the button's content
            // width.
            rows.push_back({Kind::PushButton, b.name, kTab, b.page, b.left, b.top, kClipButtonWidth,
                            kClipButtonHeight, b.caption, kCaptionFont, kDefault, kDefault, kPlain,
                            true, kArrow, 0});
        }
        // The returned rows initialise `controls`, so the vector is filled only once, however
        // often windowControls is called.
        return rows;
    }();
    return controls;
}

// Decodes the layout text as UTF-8 and replaces each "\r\n" pair with "\n"; a lone "\r" or "\n" is
// kept as it is. For example, "进入\r\n官网" becomes two lines.
QString displayText(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace ui
