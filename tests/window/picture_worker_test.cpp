// Still pictures of boxes to be shown are decoded on a worker from when they are set (while the
// window is built) or shown; what a box paints is exactly what decoding on the GUI thread gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <memory>
#include <vector>

#include "resources/store.h"
#include "tests/window/test_pictures.h"
#include "ui/image_decode.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

using namespace window_test;

namespace {

const QColor kColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// What the box shows when the picture is decoded and stretched on the GUI thread.
QImage expectedShot(const QByteArray& bytes, QSize size) {
    QImage shot(size, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    const QImage image = ui::decodePicture(bytes);
    painter.drawImage(0, 0, image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return shot;
}

QImage shotOf(ui::PictureBox& box) {
    QImage shot(box.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    box.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

// Each case: the pictures set one after another on a box of a window not yet shown; the last
// one counts.
struct Case {
    const char* name;
    std::vector<QByteArray> pictures;
};

TEST(PictureWorker, AShownBoxPaintsWhatTheGuiThreadWouldHave) {
    const QByteArray png = encode(quadrants(640, 480, kColours), "png");
    const QByteArray jpeg = encode(quadrants(1295, 584, kColours), "jpeg", true);
    const QByteArray other = encode(quadrants(33, 17, kColours), "png");
    const Case cases[] = {
        {"png", {png}},
        {"progressive jpeg", {jpeg}},
        {"replaced while decoding", {jpeg, png, other}},
        {"cleared while decoding", {jpeg, QByteArray()}},
        {"broken", {QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, '\x7f')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 200);
        auto* box = new ui::PictureBox(&window);
        box->setGeometry(10, 10, 230, 90);
        // Set while the window is being built, as at start-up.
        for (const QByteArray& bytes : c.pictures) box->setPicture(bytes);
        window.show();
        EXPECT_EQ(shotOf(*box), expectedShot(c.pictures.back(), box->size()));
    }
}

TEST(PictureWorker, EveryPictureOfTheShownWindowAsDecodedOnTheGuiThread) {
    ui::MainWindow window;
    window.show();
    int compared = 0;
    for (ui::PictureBox* box : window.findChildren<ui::PictureBox*>()) {
        if (!box->isVisible()) continue;
        const QByteArray bytes = box->picture();
        // No picture, or an animated one (QMovie's): no decode on a worker.
        if (bytes.isEmpty() || ui::pictureFormat(bytes) == ui::PictureFormat::Gif) continue;
        SCOPED_TRACE(box->objectName().toStdString());
        // A box never shown decodes when painted, on this thread.
        ui::PictureBox reference;
        reference.setPalette(box->palette());
        reference.setAutoFillBackground(box->autoFillBackground());
        reference.resize(box->size());
        reference.setPicture(bytes);
        EXPECT_EQ(shotOf(*box), shotOf(reference));
        EXPECT_FALSE(ui::decodePicture(bytes).isNull());
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// Boxes that go while their worker still decodes (every other one), and boxes painted at once
// (the others): the worker's copy of the bytes outlives the box, and a paint waits for it.
TEST(PictureWorker, ABoxGoneOrPaintedWhileDecoding) {
    const QByteArray jpeg = encode(quadrants(2000, 1500, kColours), "jpeg", true);
    const QImage expected = expectedShot(jpeg, QSize(100, 100));
    for (int i = 0; i < 20; ++i) {
        QWidget window;
        auto* box = new ui::PictureBox(&window);
        box->resize(100, 100);
        box->setPicture(jpeg);
        window.show();
        if (i % 2) {
            EXPECT_EQ(shotOf(*box), expected) << i;
        }
    }
}

}  // namespace
