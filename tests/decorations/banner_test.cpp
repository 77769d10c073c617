// The contact banner: its text, and runs that move 透明标签3 inside 外形框1.
#include "ui/banner.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

#include "ui/deployment.h"
#include "ui/main_window.h"
#include "ui/slideshow.h"

namespace {

constexpr int kRunTimeoutMs = 5000;
// The program's runs step every 50 ms; these run the same steps five times faster, and wait
// five times less.
constexpr auto kStep = ui::kBannerStepPause / 5;
static_assert(ui::kBannerStepPause == std::chrono::milliseconds(50));

// Every top the label is moved to, in order.
class TopRecorder : public QObject {
  public:
    std::vector<int> tops;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) tops.push_back(static_cast<QWidget*>(watched)->y());
        return false;
    }
};

class Banner : public ::testing::Test {
  protected:
    void SetUp() override {
        // The direction lives for the whole process; each test starts as the program does.
        ui::BannerDirection = 0;
        window = std::make_unique<ui::MainWindow>();
        ui::setBannerText(*window);
        window->show();
        label = window->control<QLabel>("透明标签3");
        ASSERT_NE(label, nullptr);
    }

    bool runFinishes() {
        return QTest::qWaitFor([&] { return !ui::bannerRunMoving(*window); }, kRunTimeoutMs);
    }

    std::unique_ptr<ui::MainWindow> window;
    QLabel* label = nullptr;
};

TEST_F(Banner, TextHasTwoLinesWithTheAccountNumber) {
    EXPECT_EQ(label->text(), QString::fromUtf8(" Zorvan音频调试QQ：") +
                                 QString::fromUtf8(ui::kAccountNumber) + "\n" +
                                 QString::fromUtf8(" Zorvan音频专业声卡调试"));
    EXPECT_EQ(QString::fromUtf8(ui::kAccountNumber), "10000");
}

TEST_F(Banner, TwoRunsGoUpThenDownOnePixelAtATime) {
    ASSERT_EQ(label->y(), 1);
    TopRecorder recorder;
    label->installEventFilter(&recorder);
    const QString text = label->text();

    ui::startBannerRun(*window, kStep);
    EXPECT_TRUE(ui::bannerRunMoving(*window));
    ASSERT_TRUE(runFinishes());
    EXPECT_EQ(label->y(), -19);
    EXPECT_EQ(ui::BannerDirection, 1);

    ui::startBannerRun(*window, kStep);
    ASSERT_TRUE(runFinishes());
    EXPECT_EQ(label->y(), 1);
    EXPECT_EQ(ui::BannerDirection, 0);

    std::vector<int> expected;
    for (int top = 0; top >= -19; --top) expected.push_back(top);
    for (int top = -18; top <= 1; ++top) expected.push_back(top);
    EXPECT_EQ(recorder.tops, expected);
    // Only the top changes.
    EXPECT_EQ(label->x(), 1);
    EXPECT_EQ(label->size(), QSize(212, 48));
    EXPECT_EQ(label->text(), text);
}

TEST_F(Banner, ClockTickStartsARun) {
    ui::onClockTick(*window, kStep);
    EXPECT_TRUE(ui::bannerRunMoving(*window));
    ASSERT_TRUE(runFinishes());
    EXPECT_EQ(label->y(), -19);
}

TEST_F(Banner, OverlappingTicksLeaveTheLabelAtRest) {
    // Ticks far faster than a run lasts: each lands on a moving label or just after a run.
    for (int i = 0; i < 30; ++i) {
        ui::onClockTick(*window, kStep);
        QTest::qWait(14);
    }
    ASSERT_TRUE(runFinishes());
    QTest::qWait(30);  // no step of any other run is still on its way
    EXPECT_EQ(label->y(), ui::BannerDirection == 1 ? -19 : 1);
}

TEST_F(Banner, WindowDestroyedDuringARunTouchesNothing) {
    ui::startBannerRun(*window, kStep);
    QTest::qWait(60);
    ASSERT_TRUE(ui::bannerRunMoving(*window));
    const int top = label->y();
    EXPECT_LT(top, 1);
    EXPECT_GT(top, -19);
    window.reset();
    // The run's thread wakes up to 15 more times with its label gone.
    QTest::qWait(240);

    // The program goes on: a new window's banner still runs.
    window = std::make_unique<ui::MainWindow>();
    window->show();
    label = window->control<QLabel>("透明标签3");
    ui::startBannerRun(*window, kStep);
    ASSERT_TRUE(runFinishes());
    // The direction is the process's: the run before went up, so this one goes down.
    EXPECT_EQ(ui::BannerDirection, 0);
    EXPECT_EQ(label->y(), 21);
}

}  // namespace
