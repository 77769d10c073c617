// Picture boxes: decoding from memory, stretching to the box, the bytes given back, animation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "resources/store.h"
#include "tests/window/test_pictures.h"
#include "ui/image_decode.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace {

using window_test::encode;
using window_test::near;
using window_test::quadrants;

// Four distinct quadrant colours, none close to mint, so a background pixel can never pass for a
// picture pixel.
const QColor kQuadrants[4] = {QColor(220, 20, 20), QColor(20, 200, 20), QColor(20, 20, 220),
                              QColor(230, 230, 20)};
const QColor kMint(0, 224, 128);

// The size is passed explicitly, so bytes after an embedded zero are kept as well.
QByteArray layoutPicture(int box) {
    const resources::Bytes bytes = resources::layoutPictureOf(box)->content();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A picture box alone, with a mint background, as on the gallery page.
std::unique_ptr<ui::PictureBox> mintBox(QSize size) {
    auto box = std::make_unique<ui::PictureBox>();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, kMint);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->resize(size);
    return box;
}

TEST(PictureBox, LayoutPicturesComeBackByteForByte) {
    ui::MainWindow window;
    for (int box : {1, 2, 7, 8, 9, 10, 11, 12}) {
        const QString name = QStringLiteral("图片框%1").arg(box);
        auto* control = window.findChild<ui::PictureBox*>(name);
        ASSERT_NE(control, nullptr) << box;
        // Each box that has a picture must give back exactly the bytes stored for it; boxes 3 to 6
        // have none.
        EXPECT_EQ(control->picture(), layoutPicture(box)) << box;
    }
    for (int box : {3, 4, 5, 6}) {
        auto* control = window.findChild<ui::PictureBox*>(QStringLiteral("图片框%1").arg(box));
        EXPECT_TRUE(control->picture().isEmpty()) << box;
    }
}

TEST(PictureBox, GivesBackExactlyTheBytesItWasGiven) {
    const QImage image = quadrants(40, 30, kQuadrants);
    const QByteArray cases[] = {
        encode(image, "png"),
        encode(image, "jpeg"),
        layoutPicture(8),                    // GIF
        QByteArray("not a picture at all"),  // kept even though nothing shows
        QByteArray("\0\1\2\0", 4),           // embedded zero bytes
    };
    ui::PictureBox box;
    for (const QByteArray& bytes : cases) {
        box.setPicture(bytes);
        QByteArray back = box.picture();
        EXPECT_EQ(back, bytes);
        // The caller owns the copy: changing it leaves the box alone.
        back[0] = static_cast<char>(back[0] ^ 0x5a);
        EXPECT_EQ(box.picture(), bytes);
    }
    // Store blocks are wrapped, and read back the same.
    const resources::Bytes slide = resources::slideBlock(4, 1).content();
    box.setPicture(slide);
    EXPECT_EQ(box.picture(), QByteArray(reinterpret_cast<const char*>(slide.data()),
                                        static_cast<qsizetype>(slide.size())));
    // An empty array clears the picture.
    box.setPicture(QByteArray());
    EXPECT_TRUE(box.picture().isEmpty());
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    int tolerance;  // per channel, against Qt's own reader
};

TEST(ImageDecode, MatchesQtsOwnReaders) {
    // The top-right quadrant is made half transparent so that decoding is tested with alpha.
    QImage alpha = quadrants(64, 48, kQuadrants).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y) {
        for (int x = 32; x < 64; ++x) alpha.setPixelColor(x, y, QColor(20, 200, 20, 128));
    }
    const QImage photo = quadrants(301, 207, kQuadrants);
    const DecodeCase cases[] = {
        {"png rgb", encode(photo, "png"), 0},
        {"png rgba", encode(alpha, "png"), 0},
        {"png 1-bit palette", layoutPicture(1), 0},
        {"png gray", encode(photo.convertToFormat(QImage::Format_Grayscale8), "png"), 0},
        {"jpeg baseline", encode(photo, "jpeg", false), 2},
        {"jpeg progressive", encode(photo, "jpeg", true), 2},
        {"jpeg gray", encode(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg"), 2},
        {"layout jpeg", layoutPicture(10), 2},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QImage ours = ui::decodePicture(c.bytes);
        // Qt's result is converted to ARGB32 so both images are compared pixel by pixel in the
        // same form.
        const QImage theirs = QImage::fromData(c.bytes).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(ours.isNull());
        ASSERT_EQ(ours.size(), theirs.size());
        // Every third pixel in both directions, about one pixel in nine, is sampled.
        for (int y = 0; y < ours.height(); y += 3) {
            for (int x = 0; x < ours.width(); x += 3) {
                const QColor a = ours.pixelColor(x, y), b = theirs.pixelColor(x, y);
                ASSERT_EQ(a.alpha(), b.alpha()) << x << "," << y;
                // Colour channels of fully transparent pixels are not compared; only their alpha
                // must match.
                if (b.alpha() == 0) continue;
                // PNG is lossless and must match exactly; JPEG decoders may round differently, so
                // 2 per channel is allowed.
                ASSERT_TRUE(near(a, b, c.tolerance))
                    << x << "," << y << " " << a.name().toStdString() << " vs "
                    << b.name().toStdString();
            }
        }
    }
    EXPECT_EQ(ui::pictureFormat(encode(photo, "jpeg", true)), ui::PictureFormat::Jpeg);
    EXPECT_EQ(ui::pictureFormat(layoutPicture(8)), ui::PictureFormat::Gif);
}

TEST(ImageDecode, BrokenBytesDecodeToNothing) {
    const QByteArray png = encode(quadrants(64, 48, kQuadrants), "png");
    const QByteArray jpeg = encode(quadrants(64, 48, kQuadrants), "jpeg");
    const QByteArray cases[] = {
        {},
        QByteArray("hello"),
        png.left(8),               // signature only
        png.left(png.size() / 2),  // cut in the middle of the data
        jpeg.left(3),              // start of image only
        QByteArray("\xff\xd8\xff\xe0garbage-garbage-garbage"),
        QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, '\x7f'),
    };
    for (const QByteArray& bytes : cases) {
        // The first 40 hex digits, 20 bytes, name the case in a failure.
        EXPECT_TRUE(ui::decodePicture(bytes).isNull()) << bytes.toHex().left(40).toStdString();
        // A box given them shows its background and nothing else.
        auto box = mintBox(QSize(20, 10));
        box->setPicture(bytes);
        const QImage shot = box->grab().toImage();
        for (QPoint p : {QPoint(0, 0), QPoint(10, 5), QPoint(19, 9)}) {
            EXPECT_EQ(QColor(shot.pixel(p)), kMint);
        }
    }
}

// The four quadrant colours at the corners, and the quadrant borders where the stretch puts
// them: half the box's width and half its height, whatever the picture's own aspect.
void expectStretched(const QImage& shot, QSize size) {
    ASSERT_EQ(shot.size(), size);
    const int w = size.width(), h = size.height();
    EXPECT_TRUE(near(shot.pixel(0, 0), kQuadrants[0]));
    EXPECT_TRUE(near(shot.pixel(w - 1, 0), kQuadrants[1]));
    EXPECT_TRUE(near(shot.pixel(0, h - 1), kQuadrants[2]));
    EXPECT_TRUE(near(shot.pixel(w - 1, h - 1), kQuadrants[3]));
    // Sampling 3 px either side of the middle keeps clear of the blend that smooth scaling leaves
    // at a quadrant border; for 230 × 90 the pixels are x 112 and 118 at y 22.
    EXPECT_TRUE(near(shot.pixel(w / 2 - 3, h / 4), kQuadrants[0]));
    EXPECT_TRUE(near(shot.pixel(w / 2 + 3, h / 4), kQuadrants[1]));
    EXPECT_TRUE(near(shot.pixel(w / 4, h / 2 - 3), kQuadrants[0]));
    EXPECT_TRUE(near(shot.pixel(w / 4, h / 2 + 3), kQuadrants[2]));
    // No background anywhere along the edges.
    for (int x = 0; x < w; ++x) {
        // A tolerance of 30 means even a pixel only tinted towards mint would show background
        // leaking in at the edges.
        EXPECT_FALSE(near(shot.pixel(x, 0), kMint, 30)) << x;
        EXPECT_FALSE(near(shot.pixel(x, h - 1), kMint, 30)) << x;
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_FALSE(near(shot.pixel(0, y), kMint, 30)) << y;
        EXPECT_FALSE(near(shot.pixel(w - 1, y), kMint, 30)) << y;
    }
}

TEST(PictureBox, SqueezesAWidePictureToExactlyTheBox) {
    // 1295 × 584 into 图片框12, 230 × 90: a stretch that ignores the aspect ratio.
    ui::MainWindow window;
    auto* box = window.findChild<ui::PictureBox*>(QStringLiteral("图片框12"));
    ASSERT_NE(box, nullptr);
    const QByteArray wide = encode(quadrants(1295, 584, kQuadrants), "jpeg", true);
    box->setPicture(wide);
    expectStretched(box->grab().toImage(), QSize(230, 90));
    // Enlarged by the gallery: stretched again to the new size.
    box->setGeometry(106, 100, 290, 130);
    expectStretched(box->grab().toImage(), QSize(290, 130));
}

TEST(PictureBox, BackgroundShowsWhereThePictureIsTransparent) {
    QImage image = quadrants(40, 40, kQuadrants).convertToFormat(QImage::Format_ARGB32);
    // The bottom-right quadrant is cleared to full transparency.
    for (int y = 20; y < 40; ++y) {
        for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, Qt::transparent);
    }
    auto box = mintBox(QSize(80, 60));
    box->setPicture(encode(image, "png"));
    const QImage shot = box->grab().toImage();
    EXPECT_TRUE(near(shot.pixel(10, 10), kQuadrants[0]));
    // In the 80 × 60 box, point 70, 50 maps to the 40 × 40 picture at about 35, 33, inside the
    // transparent quadrant, so mint shows there.
    EXPECT_EQ(QColor(shot.pixel(70, 50)), kMint);
}

// Two 1 × 1 frames, red then blue, 100 ms each, looping forever.
QByteArray blinkingGif() {
    static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9', 'a',  1,   0,   1,   0,
                                          0x80, 0,    0,  // screen, 2-colour table
                                          0xff, 0,    0,    0,    0,   0xff,  // red, blue
                                          0x21, 0xff, 11,   'N',  'E', 'T',  'S', 'C', 'A', 'P',
                                          'E',  '2',  '.',  '0',  3,   1,    0,   0,   0,   0x21,
                                          0xf9, 4,    0,    10,   0,   0,    0,  // 100 ms
                                          0x2c, 0,    0,    0,    0,   1,    0,   1,   0,   0,
                                          2,    2,    0x44, 0x01, 0,                  // pixel 0
                                          0x21, 0xf9, 4,    0,    10,  0,    0,   0,  // 100 ms
                                          0x2c, 0,    0,    0,    0,   1,    0,   1,   0,   0,
                                          2,    2,    0x4c, 0x01, 0,  // pixel 1
                                          0x3b};
    // sizeof the array is used as the length, so the zero bytes inside it are kept.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(PictureBox, AnimatedGifPlaysOnItsOwn) {
    // The box is stretched wide, so the sampled point 30, 8 lies well inside the stretched single
    // pixel.
    auto box = mintBox(QSize(61, 16));
    box->setPicture(blinkingGif());
    box->show();
    int changes = 0;
    QColor last;
    QElapsedTimer clock;
    clock.start();
    // Frames that change every 100 ms over 700 ms give about seven changes; sampling every 15 ms
    // catches each one.
    while (clock.elapsed() < 700) {
        QTest::qWait(15);
        const QColor now(box->grab().toImage().pixel(30, 8));
        // Every sample must be one of the two frames, never mint and never a blend of the two.
        ASSERT_TRUE(near(now, Qt::red, 2) || near(now, Qt::blue, 2)) << now.name().toStdString();
        // The first sample only sets last; a change is counted only between two valid samples.
        if (last.isValid() && now != last) ++changes;
        last = now;
    }
    // About one change per 100 ms; a stuck or a free-running movie would be far off.
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 9);
}

}  // namespace
