#include "ui/transparent_label.h"

#include <QMouseEvent>

namespace ui {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftButtonPressed();
}

}  // namespace ui
