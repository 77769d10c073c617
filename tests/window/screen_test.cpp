// The shown window on a real X server (Xvfb, 1024 × 768): placement, telling pixels of a
// screenshot, and pointer moves made through XTest.
//
// Xvfb runs without a window manager, so the window has no frame there: its outer rectangle
// is its client area, and the centring rule puts the client area's top-left corner at
// ((1024 − 402) / 2, (768 − 516) / 2) = (311, 126). Under a window manager the same rule
// places the frame's corner there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "tests/window/test_pictures.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/skin.h"

namespace {

using window_test::near;

const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kMint(0, 224, 128);

// Lets the X server and the toolkit catch up: paints, maps, pointer motion.
void settle(int ms = 120) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QTest::qWait(10);
}

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool failed";
}

class ShownWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "this test needs the X server of the test fixture";
        ui::applySkin(3);  // as start-up does
        window_ = std::make_unique<ui::MainWindow>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        settle();
    }
    void TearDown() override {
        window_.reset();
        ui::applySkin(0);
    }

    // The window's part of the screen, read back from the X server.
    QImage shot() {
        settle();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.copy(window_->geometry());
    }

    // A real click or move at a point of the client area.
    void pointerTo(QPoint p) {
        const QPoint global = window_->mapToGlobal(p);
        xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
        settle(60);
    }
    void clickAt(QPoint p) {
        pointerTo(p);
        xdotool({"click", "1"});
        settle();
    }

    void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("SB_BUILD_DIR");
        if (!dir.isEmpty()) image.save(dir + "/" + name);
    }

    QTabWidget* tabs() const { return window_->control<QTabWidget>("选择夹1"); }

    std::unique_ptr<ui::MainWindow> window_;
};

TEST_F(ShownWindow, SitsCentredOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(311, 126));

    // The X server's own view of the window.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {"-id", QString::number(window_->winId())});
    ASSERT_TRUE(info.waitForFinished(5000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromUtf8(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(out).captured(1).toInt();
    };
    EXPECT_EQ(field("Absolute upper-left X"), 311);
    EXPECT_EQ(field("Absolute upper-left Y"), 126);
    EXPECT_EQ(field("Width"), window_->width());
    EXPECT_EQ(field("Height"), window_->height());
}

TEST_F(ShownWindow, StripAboveTheTabsStaysOnEveryPage) {
    const QImage first = shot();
    save(first, QStringLiteral("window_screenshot.png"));
    // A real click on the fourth heading.
    clickAt(QPoint(275, 16));
    ASSERT_EQ(tabs()->currentIndex(), 3);
    const QImage fourth = shot();
    save(fourth, QStringLiteral("window_screenshot_page3.png"));

    for (const QImage* image : {&first, &fourth}) {
        SCOPED_TRACE(image == &first ? "page 0" : "page 3");
        // The red line, two pixels high, above the tab control.
        for (int x : {6, 100, 250, 399}) {
            EXPECT_EQ(QColor(image->pixel(x, 2)), kRed) << x;
            EXPECT_EQ(QColor(image->pixel(x, 3)), kRed) << x;
        }
        EXPECT_NE(QColor(image->pixel(100, 1)), kRed);
        EXPECT_NE(QColor(image->pixel(100, 4)), kRed);
        // The four grey bars over the header row, from y 4 to 26.
        for (int x : {75, 157, 232, 314}) {
            for (int y : {4, 12, 26}) {
                for (int dx = 0; dx < 4; ++dx) {
                    EXPECT_EQ(QColor(image->pixel(x + dx, y)), kGrey) << x + dx << "," << y;
                }
            }
            EXPECT_NE(QColor(image->pixel(x - 1, 12)), kGrey) << x;
            EXPECT_NE(QColor(image->pixel(x + 4, 12)), kGrey) << x;
        }
    }
    // Page 3's slideshow boxes, no picture yet: mint from tab row 123, that is window row 128.
    EXPECT_EQ(QColor(fourth.pixel(60, 128)), kMint);
    EXPECT_EQ(QColor(fourth.pixel(60, 227)), kMint);
    EXPECT_NE(QColor(fourth.pixel(60, 127)), kMint);
    EXPECT_NE(QColor(first.pixel(60, 140)), kMint) << "page 0 shows no slideshow box";
}

TEST_F(ShownWindow, SliderLiesOnItsGreyBacking) {
    const QImage image = shot();
    // 图片框3 (83, 237, 229 × 28) shows around and through the borderless slider (84, 238).
    for (QPoint p : {QPoint(83, 237), QPoint(311, 237), QPoint(83, 264), QPoint(311, 264),
                     QPoint(150, 262), QPoint(250, 262)}) {
        EXPECT_EQ(QColor(image.pixel(p)), kGrey) << p.x() << "," << p.y();
    }
    EXPECT_NE(QColor(image.pixel(82, 250)), kGrey);
    EXPECT_NE(QColor(image.pixel(312, 250)), kGrey);
}

TEST_F(ShownWindow, PicturesAreStretchedOnScreen) {
    const QColor quarters[4] = {QColor(220, 20, 20), QColor(20, 200, 20), QColor(20, 20, 220),
                                QColor(230, 230, 20)};
    auto* box = window_->control<ui::PictureBox>("图片框12");
    box->setPicture(window_test::encode(window_test::quadrants(1295, 584, quarters), "jpeg", true));
    clickAt(QPoint(360, 16));  // the fifth heading
    ASSERT_EQ(tabs()->currentIndex(), 4);
    const QImage image = shot();
    save(image, QStringLiteral("window_screenshot_page4.png"));
    // 图片框12 at (106, 136) in the tab control, which sits 5 px down: window (106, 141).
    const QRect r(106, 141, 230, 90);
    EXPECT_TRUE(near(image.pixel(r.left(), r.top()), quarters[0]));
    EXPECT_TRUE(near(image.pixel(r.right(), r.top()), quarters[1]));
    EXPECT_TRUE(near(image.pixel(r.left(), r.bottom()), quarters[2]));
    EXPECT_TRUE(near(image.pixel(r.right(), r.bottom()), quarters[3]));
    EXPECT_TRUE(near(image.pixel(r.left() + 112, r.top() + 20), quarters[0]));
    EXPECT_TRUE(near(image.pixel(r.left() + 118, r.top() + 20), quarters[1]));
    EXPECT_TRUE(near(image.pixel(r.left() + 20, r.top() + 42), quarters[0]));
    EXPECT_TRUE(near(image.pixel(r.left() + 20, r.top() + 48), quarters[2]));
    EXPECT_FALSE(near(image.pixel(r.right() + 1, r.top() + 20), quarters[1], 40));
    EXPECT_FALSE(near(image.pixel(r.left() + 20, r.bottom() + 1), quarters[2], 40));

    // The banner 图片框1 (0, 268, 400 × 80) shows its layout picture stretched to the box.
    auto* banner = window_->control<ui::PictureBox>("图片框1");
    const QImage expected = QImage::fromData(banner->picture())
                                .scaled(400, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (QPoint p : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 79), QPoint(399, 79), QPoint(200, 40),
                     QPoint(37, 61)}) {
        EXPECT_TRUE(near(image.pixel(p + QPoint(0, 268)), expected.pixel(p), 24))
            << p.x() << "," << p.y();
    }
}

TEST_F(ShownWindow, BannerFrameClipsTheMovingLabel) {
    auto* label = window_->control<QLabel>("透明标签3");
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    label->setAutoFillBackground(true);  // makes the label's whole area visible for the probe
    const QImage image = shot();
    // 外形框1 is (114, 462, 212 × 24); the label (1, 1, 212 × 48) inside it.
    EXPECT_EQ(QColor(image.pixel(200, 470)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(115, 485)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(200, 486)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(200, 489)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(326, 470)), QColor(Qt::black));
}

TEST_F(ShownWindow, RealPointerMovesReachTheWindowOnlyOverItsBackground) {
    QSignalSpy spy(window_.get(), &ui::MainWindow::backgroundMouseMoved);
    pointerTo(QPoint(395, 250));
    pointerTo(QPoint(394, 252));
    EXPECT_GE(spy.count(), 2);
    spy.clear();
    for (QPoint p :
         {QPoint(30, 50), QPoint(31, 52), QPoint(200, 300), QPoint(50, 360), QPoint(395, 100)}) {
        pointerTo(p);
    }
    EXPECT_EQ(spy.count(), 0);
}

}  // namespace
