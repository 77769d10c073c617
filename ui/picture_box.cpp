#include "ui/picture_box.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QThreadPool>
#include <future>
#include <memory>
#include <utility>

#include "ui/image_decode.h"

namespace ui {

struct PictureBox::Private {
    QByteArray bytes;
    QImage image;          // a still picture, at its own size
    bool decoded = false;  // still pictures are decoded when first painted
    // A still picture of a shown box is decoded (and stretched to the box) on a worker from
    // when it is set or shown; the first paint takes the result, waiting for it if need be.
    std::future<std::pair<QImage, QImage>> pending;
    QBuffer* buffer = nullptr;  // an animated picture reads from here
    QMovie* movie = nullptr;
    QImage scaled;  // the still picture stretched to the box, made again when the size changes
};

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), d(new Private) {
    // Every move over the box is an event, not only the first one.
    setMouseTracking(true);
}

PictureBox::~PictureBox() {
    if (d->pending.valid()) d->pending.wait();
    delete d->movie;  // before the buffer it reads from
    delete d->buffer;
    delete d;
}

void PictureBox::setPicture(const QByteArray& bytes) {
    if (d->movie) {
        d->movie->stop();
        delete d->movie;
        delete d->buffer;
        d->movie = nullptr;
        d->buffer = nullptr;
    }
    if (d->pending.valid()) d->pending.wait();
    d->pending = {};
    d->bytes = bytes;
    d->image = QImage();
    d->scaled = QImage();
    d->decoded = false;
    if (pictureFormat(d->bytes) == PictureFormat::Gif) {
        d->buffer = new QBuffer(&d->bytes);
        d->buffer->open(QIODevice::ReadOnly);
        d->movie = new QMovie(d->buffer, "gif");
        d->movie->setCacheMode(QMovie::CacheAll);
        connect(d->movie, &QMovie::frameChanged, this, [this] { update(); });
        d->movie->start();
    } else if (isVisibleTo(window())) {
        decodeAhead();
    }
    update();
}

void PictureBox::decodeAhead() {
    if (d->decoded || d->movie || d->pending.valid() || d->bytes.isEmpty()) return;
    // On the application's thread pool, which the application waits for when it goes: a box
    // never painted leaves no thread running into the end of the process.
    auto promise = std::make_shared<std::promise<std::pair<QImage, QImage>>>();
    d->pending = promise->get_future();
    QThreadPool::globalInstance()->start([promise, bytes = d->bytes, size = size()] {
        QImage image = decodePicture(bytes);
        QImage scaled;
        if (!image.isNull() && !size.isEmpty())
            scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        promise->set_value(std::make_pair(std::move(image), std::move(scaled)));
    });
}

void PictureBox::showEvent(QShowEvent* event) {
    decodeAhead();
    QWidget::showEvent(event);
}

void PictureBox::setPicture(resources::Bytes bytes) {
    setPicture(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
}

QByteArray PictureBox::picture() const { return QByteArray(d->bytes.constData(), d->bytes.size()); }

void PictureBox::paintEvent(QPaintEvent*) {
    // The background colour (autoFillBackground) is already there where no picture covers.
    QPainter painter(this);
    if (d->movie) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), d->movie->currentImage());
        return;
    }
    if (!d->decoded) {
        d->decoded = true;
        if (d->pending.valid()) {
            std::tie(d->image, d->scaled) = d->pending.get();
        } else if (!d->bytes.isEmpty()) {
            d->image = decodePicture(d->bytes);
        }
    }
    if (d->image.isNull()) return;
    if (d->scaled.size() != size()) {
        d->scaled = d->image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(0, 0, d->scaled);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    emit mouseMoved();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftButtonPressed();
}

}  // namespace ui
