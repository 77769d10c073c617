// A clipping frame paints white inside a one-pixel mint outline, at any size.
#include "ui/clip_frame.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Sizes 3 × 2 and 1 × 1 have no interior pixel, so the outline alone must cover the whole frame;
// 212 × 24 and 40 × 90 test a wide shape and a tall one.
TEST(ClipFrame, WhiteInsideAOnePixelMintOutline) {
    const QColor white(255, 255, 255), mint(0, 224, 128);
    for (const QSize size : {QSize(212, 24), QSize(3, 2), QSize(1, 1), QSize(40, 90)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        ui::ClipFrame frame;
        frame.resize(size);
        QImage shot(size, QImage::Format_RGB32);
        shot.fill(Qt::black);
        frame.render(&shot);
        // Mismatched pixels are counted rather than asserted one by one, so a failing size reports
        // one number instead of one line per pixel.
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool edge =
                    x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
                if (QColor(shot.pixel(x, y)) != (edge ? mint : white)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
