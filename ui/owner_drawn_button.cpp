#include "ui/owner_drawn_button.h"

#include <QPainter>

namespace ui {

namespace {

// Normal: red on white. Hovered: red on bright green. Pressed: white on mint, the border sunk
// and the caption one pixel down. Focused: a mint rim inside the border. Mint also shades the
// raised border, white lights it.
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
    const QColor face = sunken ? kMint : hovered ? kGreen : kWhite;
    const QColor ink = sunken ? kWhite : kRed;

    // A dark mint outline, then a raised (or sunk) bevel of white and mint inside it.
    painter.fillRect(rect(), face);
    painter.setPen(kMint.darker(150));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const QColor lit = sunken ? kMint : kWhite;
    const QColor shade = sunken ? kWhite : kMint;
    painter.setPen(lit);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(shade);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
    if (hasFocus() && !sunken) {
        painter.setPen(kMint);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }

    painter.setPen(ink);
    painter.setFont(font());
    const QRect area = rect().adjusted(2, 2, -2, -2).translated(sunken ? 1 : 0, sunken ? 1 : 0);
    painter.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace ui
