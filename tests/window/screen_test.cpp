// The shown window on a real X server (Xvfb, no window manager): placement, and telling pixels
// of a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "tests/window/test_pictures.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/skin.h"

namespace {

using window_test::near;

// Lets the X server and the toolkit catch up: paints, maps, pointer motion.
void settle(int ms = 150) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
}

class ShownWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "this test needs the X server of the test fixture";
        ui::applySkin(3);
        window_ = std::make_unique<ui::MainWindow>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        settle();
    }
    void TearDown() override { ui::applySkin(0); }

    // The window's area of the screen as the X server has it.
    QImage grab() {
        settle(100);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0).toImage().copy(window_->frameGeometry());
    }

    std::unique_ptr<ui::MainWindow> window_;
};

TEST_F(ShownWindow, SavesScreenshot) {
    const QImage shot = grab();
    const QString path = qEnvironmentVariable("SB_BUILD_DIR") + "/window_screenshot.png";
    ASSERT_TRUE(shot.save(path));
}

}  // namespace
TEST_F(ShownWindow, DebugPages) {
    auto* tabs = window_->control<QTabWidget>("选择夹1");
    for (int i = 3; i < 5; ++i) {
        tabs->setCurrentIndex(i);
        grab().save(qEnvironmentVariable("SB_BUILD_DIR") + QString("/page%1.png").arg(i));
    }
}
