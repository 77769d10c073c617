#include "ui/clip_frame.h"

#include <QPainter>

namespace ui {

ClipFrame::ClipFrame(QWidget* parent) : QFrame(parent) {}

void ClipFrame::paintEvent(QPaintEvent*) {
    // White inside a one-pixel mint outline; children are clipped to the frame by the toolkit.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255));
    painter.setPen(QColor(0, 224, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace ui
