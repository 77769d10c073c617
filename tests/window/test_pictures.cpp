/*
 * Draws test pictures and encodes them in memory with Qt's image writers, and compares colours
 * channel by channel within a tolerance; the screen tests feed quadrants through encode into
 * picture boxes, then check shown pixels with near.
 */
#include "tests/window/test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cstdlib>

namespace window_test {

QImage quadrants(int width, int height, const QColor (&colours)[4]) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // Odd sizes give the right and bottom quadrants the extra pixel: for 1295 × 584, w is 647, so
    // the right quadrants are 648 wide, while both rows are 292 high.
    const int w = width / 2, h = height / 2;
    painter.fillRect(0, 0, w, h, colours[0]);
    painter.fillRect(w, 0, width - w, h, colours[1]);
    painter.fillRect(0, h, w, height - h, colours[2]);
    painter.fillRect(w, h, width - w, height - h, colours[3]);
    return image;
}

QByteArray encode(const QImage& image, const char* format, bool progressive, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // A failed write yields an empty array, never a partial encoding.
    if (!writer.write(image)) return {};
    return bytes;
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace window_test
