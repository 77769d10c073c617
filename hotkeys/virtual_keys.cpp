/*
 * Turns an X11 keysym or a Linux input key code into virtual-key values. Keys that come in
 * unbroken runs (function keys, letters, digits, keypad digits) are computed by offset. Every
 * other key is found by a linear search of a table, and a key in neither gives an empty
 * VirtualKeys{}. Modifier rows carry two values; one() fills the second with 0 for single keys.
 */
#include "hotkeys/virtual_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace hotkeys {

namespace {

// Shared by both tables, so `from` is an unsigned long wide enough for keysyms; Linux codes are
// widened into it.
struct Row {
    unsigned long from;
    VirtualKeys to;
};

// Keys outside the letter, digit and function-key runs (those are computed below).
// clang-format off
constexpr Row kKeysymRows[] = {
    {XK_BackSpace, {0x08}}, {XK_Tab, {0x09}}, {XK_ISO_Left_Tab, {0x09}}, {XK_Clear, {0x0C}},
    {XK_Return, {0x0D}}, {XK_Pause, {vk::kPause}}, {XK_Caps_Lock, {0x14}}, {XK_Escape, {0x1B}},
    {XK_space, {0x20}}, {XK_Prior, {0x21}}, {XK_Next, {0x22}}, {XK_End, {0x23}},
    {XK_Home, {0x24}}, {XK_Left, {0x25}}, {XK_Up, {0x26}}, {XK_Right, {0x27}},
    {XK_Down, {0x28}}, {XK_Select, {0x29}}, {XK_Print, {0x2C}}, {XK_Execute, {0x2B}},
    {XK_Insert, {0x2D}}, {XK_Delete, {0x2E}}, {XK_Help, {0x2F}},
    {XK_Shift_L, {16, 0xA0}}, {XK_Shift_R, {16, 0xA1}},
    {XK_Control_L, {17, 0xA2}}, {XK_Control_R, {17, 0xA3}},
    {XK_Alt_L, {18, 0xA4}}, {XK_Alt_R, {18, 0xA5}}, {XK_ISO_Level3_Shift, {18, 0xA5}},
    {XK_Super_L, {91}}, {XK_Super_R, {92}}, {XK_Menu, {0x5D}},
    {XK_KP_Multiply, {0x6A}}, {XK_KP_Add, {0x6B}}, {XK_KP_Separator, {0x6C}},
    {XK_KP_Subtract, {0x6D}}, {XK_KP_Decimal, {0x6E}}, {XK_KP_Divide, {0x6F}},
    {XK_KP_Enter, {0x0D}}, {XK_KP_Home, {0x24}}, {XK_KP_Left, {0x25}}, {XK_KP_Up, {0x26}},
    {XK_KP_Right, {0x27}}, {XK_KP_Down, {0x28}}, {XK_KP_Prior, {0x21}}, {XK_KP_Next, {0x22}},
    {XK_KP_End, {0x23}}, {XK_KP_Begin, {0x0C}}, {XK_KP_Insert, {0x2D}}, {XK_KP_Delete, {0x2E}},
    {XK_Num_Lock, {0x90}}, {XK_Scroll_Lock, {0x91}},
    {XK_semicolon, {0xBA}}, {XK_equal, {0xBB}}, {XK_comma, {0xBC}}, {XK_minus, {0xBD}},
    {XK_period, {0xBE}}, {XK_slash, {0xBF}}, {XK_grave, {0xC0}}, {XK_bracketleft, {0xDB}},
    {XK_backslash, {0xDC}}, {XK_bracketright, {0xDD}}, {XK_apostrophe, {0xDE}},
    {XK_less, {0xE2}},
    {XF86XK_AudioMute, {0xAD}}, {XF86XK_AudioLowerVolume, {0xAE}},
    {XF86XK_AudioRaiseVolume, {0xAF}}, {XF86XK_AudioNext, {0xB0}}, {XF86XK_AudioPrev, {0xB1}},
    {XF86XK_AudioStop, {0xB2}}, {XF86XK_AudioPlay, {0xB3}}, {XF86XK_Sleep, {0x5F}},
};

// Linux codes outside an unbroken run: F11 and F12 sit apart from F1 to F10 in the Linux
// numbering, and the keypad digits are interleaved with other keypad keys, so each is listed here.
constexpr Row kLinuxKeyRows[] = {
    {KEY_ESC, {0x1B}}, {KEY_MINUS, {0xBD}}, {KEY_EQUAL, {0xBB}}, {KEY_BACKSPACE, {0x08}},
    {KEY_TAB, {0x09}}, {KEY_LEFTBRACE, {0xDB}}, {KEY_RIGHTBRACE, {0xDD}}, {KEY_ENTER, {0x0D}},
    {KEY_LEFTCTRL, {17, 0xA2}}, {KEY_SEMICOLON, {0xBA}}, {KEY_APOSTROPHE, {0xDE}},
    {KEY_GRAVE, {0xC0}}, {KEY_LEFTSHIFT, {16, 0xA0}}, {KEY_BACKSLASH, {0xDC}},
    {KEY_COMMA, {0xBC}}, {KEY_DOT, {0xBE}}, {KEY_SLASH, {0xBF}}, {KEY_RIGHTSHIFT, {16, 0xA1}},
    {KEY_KPASTERISK, {0x6A}}, {KEY_LEFTALT, {18, 0xA4}}, {KEY_SPACE, {0x20}},
    {KEY_CAPSLOCK, {0x14}}, {KEY_NUMLOCK, {0x90}}, {KEY_SCROLLLOCK, {0x91}},
    {KEY_KP7, {0x67}}, {KEY_KP8, {0x68}}, {KEY_KP9, {0x69}}, {KEY_KPMINUS, {0x6D}},
    {KEY_KP4, {0x64}}, {KEY_KP5, {0x65}}, {KEY_KP6, {0x66}}, {KEY_KPPLUS, {0x6B}},
    {KEY_KP1, {0x61}}, {KEY_KP2, {0x62}}, {KEY_KP3, {0x63}}, {KEY_KP0, {0x60}},
    {KEY_KPDOT, {0x6E}}, {KEY_102ND, {0xE2}}, {KEY_F11, {122}}, {KEY_F12, {123}},
    {KEY_KPENTER, {0x0D}}, {KEY_RIGHTCTRL, {17, 0xA3}}, {KEY_KPSLASH, {0x6F}},
    {KEY_SYSRQ, {0x2C}}, {KEY_RIGHTALT, {18, 0xA5}}, {KEY_HOME, {0x24}}, {KEY_UP, {0x26}},
    {KEY_PAGEUP, {0x21}}, {KEY_LEFT, {0x25}}, {KEY_RIGHT, {0x27}}, {KEY_END, {0x23}},
    {KEY_DOWN, {0x28}}, {KEY_PAGEDOWN, {0x22}}, {KEY_INSERT, {0x2D}}, {KEY_DELETE, {0x2E}},
    {KEY_MUTE, {0xAD}}, {KEY_VOLUMEDOWN, {0xAE}}, {KEY_VOLUMEUP, {0xAF}}, {KEY_PAUSE, {vk::kPause}},
    {KEY_KPCOMMA, {0x6C}}, {KEY_LEFTMETA, {91}}, {KEY_RIGHTMETA, {92}}, {KEY_COMPOSE, {0x5D}},
    {KEY_SLEEP, {0x5F}}, {KEY_NEXTSONG, {0xB0}}, {KEY_PLAYPAUSE, {0xB3}},
    {KEY_PREVIOUSSONG, {0xB1}}, {KEY_STOPCD, {0xB2}}, {KEY_HELP, {0x2F}},
};
// clang-format on

VirtualKeys one(int key) { return {static_cast<std::uint8_t>(key), 0}; }

// Takes the array by reference so N is known and one template serves both tables.
template <std::size_t N>
VirtualKeys lookUp(const Row (&rows)[N], unsigned long from) {
    const auto* row = std::find_if(std::begin(rows), std::end(rows),
                                   [from](const Row& r) { return r.from == from; });
    return row == std::end(rows) ? VirtualKeys{} : row->to;
}

// Letter rows of the Linux key codes, in keyboard order.
constexpr std::array<std::pair<unsigned, char>, 26> kLinuxLetters = {{
    {KEY_A, 'A'}, {KEY_B, 'B'}, {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'}, {KEY_F, 'F'},
    {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_I, 'I'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'},
    {KEY_M, 'M'}, {KEY_N, 'N'}, {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'},
    {KEY_S, 'S'}, {KEY_T, 'T'}, {KEY_U, 'U'}, {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'},
    {KEY_Y, 'Y'}, {KEY_Z, 'Z'},
}};

}  // namespace

VirtualKeys virtualKeysOfKeysym(unsigned long keysym) {
    // XK_F5 is four past XK_F1, giving vk::kF1 + 4.
    if (keysym >= XK_F1 && keysym <= XK_F24) return one(vk::kF1 + int(keysym - XK_F1));
    // Lower- and upper-case letter keysyms both map to the capital, so XK_c and XK_C both give
    // 'C'.
    if (keysym >= XK_a && keysym <= XK_z) return one('A' + int(keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return one('A' + int(keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return one('0' + int(keysym - XK_0));
    // Keypad digits land at 0x60 plus the digit: XK_KP_3 gives 0x63, the same value kLinuxKeyRows
    // gives KEY_KP3.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return one(0x60 + int(keysym - XK_KP_0));
    return lookUp(kKeysymRows, keysym);
}

VirtualKeys virtualKeysOfKeyLevels(unsigned long first, unsigned long second) {
    // A keypad digit or decimal point on the second level decides, so a key with XK_KP_End first
    // and XK_KP_1 second gives 0x61 instead of the table's XK_KP_End value; any other key goes by
    // its first level.
    if ((second >= XK_KP_0 && second <= XK_KP_9) || second == XK_KP_Decimal)
        return virtualKeysOfKeysym(second);
    return virtualKeysOfKeysym(first);
}

VirtualKeys virtualKeysOfLinuxKey(unsigned code) {
    if (code >= KEY_F1 && code <= KEY_F10) return one(vk::kF1 + int(code - KEY_F1));
    // F13 onward is a second run that continues after F12, so KEY_F13 gives vk::kF1 + 12 and
    // KEY_F24 gives vk::kF1 + 23.
    if (code >= KEY_F13 && code <= KEY_F24) return one(vk::kF1 + 12 + int(code - KEY_F13));
    // KEY_1 to KEY_9 form a run but KEY_0 comes after KEY_9, so 0 is handled on its own; KEY_3
    // gives '3'.
    if (code >= KEY_1 && code <= KEY_9) return one('1' + int(code - KEY_1));
    if (code == KEY_0) return one('0');
    // Linux letter codes follow the keyboard rows, not the alphabet, so letters are found in
    // kLinuxLetters rather than by offset.
    for (const auto& [key, letter] : kLinuxLetters)
        if (key == code) return one(letter);
    return lookUp(kLinuxKeyRows, code);
}

}  // namespace hotkeys
