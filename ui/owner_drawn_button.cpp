#include "ui/owner_drawn_button.h"

#include <qdrawutil.h>

#include <QPainter>

namespace ui {

namespace {

// Normal: white on mint. Hovered: red on bright green. Focused: red on mint. Pressed: the
// border sinks and the caption moves down by one pixel.
const QColor kMint(0, 224, 128);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

}  // namespace

OwnerDrawnButton::OwnerDrawnButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);  // repaint on enter and leave
}

QSize OwnerDrawnButton::sizeHint() const {
    const QSize text = fontMetrics().size(0, this->text());
    return text + QSize(12, 8);
}

void OwnerDrawnButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool hovered = testAttribute(Qt::WA_UnderMouse);
    const bool sunken = isDown() || isChecked();
    const QColor fill = hovered ? kGreen : kMint;
    const QColor ink = (hovered || hasFocus()) ? kRed : kWhite;

    QPalette shades = palette();
    shades.setColor(QPalette::Light, kWhite);
    shades.setColor(QPalette::Midlight, fill.lighter(130));
    shades.setColor(QPalette::Mid, fill.darker(130));
    shades.setColor(QPalette::Dark, fill.darker(170));
    const QBrush brush(fill);
    qDrawShadePanel(&painter, rect(), shades, sunken, 2, &brush);

    painter.setPen(ink);
    painter.setFont(font());
    const QRect area = rect().adjusted(2, 2, -2, -2).translated(sunken ? 1 : 0, sunken ? 1 : 0);
    painter.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace ui
