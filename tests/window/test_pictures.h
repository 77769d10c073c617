#pragma once
// Pictures made for the tests, encoded by Qt's own writers so that the decoders under test
// meet files they did not write.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace window_test {

// A picture of four flat quadrants: top-left, top-right, bottom-left, bottom-right.
QImage quadrants(int width, int height, const QColor (&colours)[4]);

QByteArray encode(const QImage& image, const char* format, bool progressive = false,
                  int quality = 95);

// True when every channel differs by no more than `tolerance`.
bool near(QColor a, QColor b, int tolerance = 12);

}  // namespace window_test
