#include "ui/transparent_label.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftButtonPressed();
}

bool TransparentLabel::paintsPlainText() const {
    if (text().isEmpty() || !pixmap().isNull() || movie() || !picture().isNull()) return false;
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText) return false;
    return textFormat() == Qt::PlainText || !Qt::mightBeRichText(text());
}

TransparentLabel::TextLook TransparentLabel::currentLook() const {
    return {text(),     textFormat(),     size(),   devicePixelRatio(), font(),
            palette(),  foregroundRole(), style(),  isEnabled(),        alignment(),
            wordWrap(), indent(),         margin(), contentsMargins()};
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    // The image is only made of plain text, and the look holds all that decides that.
    if (!renderingCache_ && !cachedText_.isNull() && currentLook() == cachedLook_) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), cachedText_);
        return;
    }
    QLabel::paintEvent(event);
    if (renderingCache_) return;
    cachedText_ = QImage();
    // A widget cannot render itself inside its own paint event: the image is made once the
    // event loop is back, and the paints after that use it.
    if (paintsPlainText() && !cacheQueued_) {
        cacheQueued_ = true;
        QMetaObject::invokeMethod(this, &TransparentLabel::cacheText, Qt::QueuedConnection);
    }
}

void TransparentLabel::cacheText() {
    cacheQueued_ = false;
    if (!paintsPlainText()) return;
    // The label's own painting, once, into a transparent image of its size.
    TextLook look = currentLook();
    QImage image(look.size * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.pixelRatio);
    image.fill(Qt::transparent);
    renderingCache_ = true;
    render(&image, QPoint(), QRegion(), RenderFlags());
    renderingCache_ = false;
    cachedText_ = std::move(image);
    cachedLook_ = std::move(look);
}

}  // namespace ui
