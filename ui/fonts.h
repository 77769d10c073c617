#pragma once
// Fonts: the layout asks for the Windows face names; these map them onto installed CJK fonts.

#include <QFont>

namespace ui {

inline constexpr char kSongFace[] = "宋体";
inline constexpr char kKaiFace[] = "楷体";
inline constexpr char kYaHeiFace[] = "微软雅黑";

// Registers the face substitutions and makes the default GUI font the application font.
// Safe to call more than once.
void installFonts();

// The system's default GUI font (12 px, CJK sans).
QFont defaultGuiFont();

// A font of the layout: `face` empty means the default face of the character set (宋体); heights
// are character heights in pixels; weight 400 or 700.
QFont layoutFont(const char* face, int pixelHeight, int weight);

// `font`, condensed just enough that `text` takes at most `width` pixels; `font` itself when the
// text fits. Half-width Latin glyphs and full-width hanzi leave a few captions a pixel or two
// wider than their buttons.
QFont fittedFont(QFont font, const QString& text, int width);

}  // namespace ui
