#include "ui/clip_frame.h"

#include <QPainter>

namespace ui {

ClipFrame::ClipFrame(QWidget* parent) : QFrame(parent) {}

void ClipFrame::paintEvent(QPaintEvent*) {
    // White inside a one-pixel mint outline; children are clipped to the frame by the toolkit.
    // The outline as four filled strips: the same pixels as a one-pixel pen, without the
    // stroker (the banner repaints this frame 20 times a run).
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), QColor(255, 255, 255));
    const QColor mint(0, 224, 128);
    painter.fillRect(0, 0, w, 1, mint);
    painter.fillRect(0, h - 1, w, 1, mint);
    painter.fillRect(0, 0, 1, h, mint);
    painter.fillRect(w - 1, 0, 1, h, mint);
}

}  // namespace ui
