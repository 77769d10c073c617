#include "ui/picture_box.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/image_decode.h"

namespace ui {

namespace {

// The decode workers under way.
struct Decoders {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
    bool waitAtEnd = false;
};

Decoders& decoders() {
    static Decoders* instance = new Decoders;  // never destroyed: workers may outlive main
    return *instance;
}

void waitForDecoders() {
    Decoders& running = decoders();
    std::unique_lock lock(running.mutex);
    running.idle.wait(lock, [&running] { return running.count == 0; });
}

}  // namespace

struct PictureBox::Private {
    QByteArray bytes;
    QImage image;          // a still picture, at its own size
    bool decoded = false;  // still pictures are decoded when first painted
    // A still picture is decoded on a worker when set while the window is built, or when its
    // box is shown; the first paint takes the result, waiting for it if need be.
    std::future<QImage> pending;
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
    } else if (isVisibleTo(window()) && !window()->isVisible()) {
        // While the window is being built: its first frame need not wait for this picture.
        // Later changes (the slideshow) are decoded when painted, as the window idles.
        decodeAhead();
    }
    update();
}

void PictureBox::decodeAhead() {
    if (d->decoded || d->movie || d->pending.valid() || d->bytes.isEmpty()) return;
    // A thread of its own that only decodes (into memory of its own): stretching stays on
    // the GUI thread, as Qt's smooth scaling uses the application's thread pools. Running
    // decodes are waited for when the application object goes.
    std::promise<QImage> promise;
    d->pending = promise.get_future();
    Decoders& running = decoders();
    {
        std::lock_guard lock(running.mutex);
        ++running.count;
        if (!running.waitAtEnd) {
            running.waitAtEnd = true;
            qAddPostRoutine(waitForDecoders);
        }
    }
    std::thread([promise = std::move(promise), bytes = d->bytes]() mutable {
        promise.set_value(decodePicture(bytes));
        Decoders& done = decoders();
        std::lock_guard lock(done.mutex);
        if (--done.count == 0) done.idle.notify_all();
    }).detach();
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
            d->image = d->pending.get();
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
