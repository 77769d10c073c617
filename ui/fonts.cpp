#include "ui/fonts.h"

#include <QApplication>
#include <QFontMetrics>

namespace ui {

namespace {

// Installed by fonts-arphic-uming, fonts-arphic-ukai and fonts-wqy-microhei.
constexpr char kUming[] = "AR PL UMing CN";
constexpr char kUkai[] = "AR PL UKai CN";
constexpr char kMicroHei[] = "WenQuanYi Micro Hei";

// DEFAULT_GUI_FONT on a Chinese system: 宋体 at 9 pt, 12 px; here a CJK sans of that height.
constexpr int kDefaultGuiPixelHeight = 12;

}  // namespace

void installFonts() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QFont::insertSubstitution(QString::fromUtf8(kSongFace), QString::fromUtf8(kUming));
    QFont::insertSubstitution(QString::fromUtf8(kKaiFace), QString::fromUtf8(kUkai));
    QFont::insertSubstitution(QString::fromUtf8(kYaHeiFace), QString::fromUtf8(kMicroHei));
    QApplication::setFont(defaultGuiFont());
}

QFont defaultGuiFont() {
    QFont font(QString::fromUtf8(kMicroHei));
    font.setPixelSize(kDefaultGuiPixelHeight);
    font.setWeight(QFont::Normal);
    return font;
}

QFont layoutFont(const char* face, int pixelHeight, int weight) {
    // No face: the system's default face for the GB2312 character set, which is 宋体.
    QFont font(QString::fromUtf8(face && *face ? face : kSongFace));
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont fittedFont(QFont font, const QString& text, int width) {
    // Below three quarters the glyphs would no longer read; such a caption is clipped instead.
    for (int stretch = 99; stretch >= 75; --stretch) {
        if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
        font.setStretch(stretch);
    }
    return font;
}

}  // namespace ui
