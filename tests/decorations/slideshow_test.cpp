// The slideshow of 图片框4, 5 and 6, with ticks driven by the test.
#include "ui/slideshow.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "resources/store.h"
#include "ui/banner.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace {

QByteArray bytesOf(resources::Bytes bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The bytes of slide k of 图片框box, as the stored block gives them.
QByteArray slide(int box, int k) { return bytesOf(resources::slideBlock(box, k).content()); }

class Slideshow : public ::testing::Test {
  protected:
    // Only the first slides are shown; no timer runs, so every step comes from tick().
    void SetUp() override {
        window = std::make_unique<ui::MainWindow>();
        ui::showFirstSlides(*window);
    }

    ui::PictureBox* box(int number) const {
        // Builds the name from the number: 4 gives 图片框4.
        return window->control<ui::PictureBox>(("图片框" + std::to_string(number)).c_str());
    }

    // The slide k that the box shows, or 0 for a picture that is none of its seven.
    int shown(int number) const {
        // Compares the whole picture with each of the box's seven slides in turn; a changed byte
        // or another box's slide yields 0.
        const QByteArray picture = box(number)->picture();
        for (int k = 1; k <= 7; ++k) {
            if (picture == slide(number, k)) return k;
        }
        return 0;
    }

    void tick(int times) {
        for (int i = 0; i < times; ++i) ui::onClockTick(*window);
    }

    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(Slideshow, StartsOnTheFirstSlides) {
    for (int number : {4, 5, 6}) EXPECT_EQ(shown(number), 1) << "图片框" << number;
}

TEST_F(Slideshow, TicksStepAllThreeBoxesRoundTheirCycle) {
    // (ticks so far, slide shown by every box)
    const std::pair<int, int> cases[] = {{1, 2}, {2, 3}, {6, 7}, {7, 1}, {8, 2}, {14, 1}};
    int ticks = 0;
    for (const auto& [after, expected] : cases) {
        // Only the ticks since the previous case, e.g. 8 - 7 = 1.
        tick(after - ticks);
        ticks = after;
        for (int number : {4, 5, 6}) {
            EXPECT_EQ(shown(number), expected) << "图片框" << number << " after " << after;
        }
    }
}

TEST_F(Slideshow, SeventhSlideIsFollowedByTheFirst) {
    for (int number : {4, 5, 6})
        box(number)->setPicture(resources::slideBlock(number, 7).content());
    tick(1);
    for (int number : {4, 5, 6}) EXPECT_EQ(shown(number), 1) << "图片框" << number;
}

TEST_F(Slideshow, ForeignPictureStaysWhileTheOthersCycle) {
    // Slide 4-3 belongs to 图片框4's cycle, not to 图片框5's.
    const QByteArray foreign = slide(4, 3);
    box(5)->setPicture(foreign);
    // Boxes 4 and 6 go from slide 1 to 4 in three ticks while box 5 keeps a picture outside its
    // own cycle.
    tick(3);
    EXPECT_EQ(box(5)->picture(), foreign);
    EXPECT_EQ(shown(4), 4);
    EXPECT_EQ(shown(6), 4);
}

TEST_F(Slideshow, SameLengthWithOtherBytesIsNotTheSlide) {
    QByteArray lookalike = slide(6, 3);
    // Inverting every bit of the middle byte keeps the length and guarantees that byte differs.
    lookalike[lookalike.size() / 2] = static_cast<char>(~lookalike[lookalike.size() / 2]);
    box(6)->setPicture(lookalike);
    tick(2);
    EXPECT_EQ(box(6)->picture(), lookalike);
    EXPECT_EQ(shown(4), 3);
}

TEST_F(Slideshow, ClockTicksEveryTwoAndAHalfSeconds) {
    ui::startSlideshowTimer(*window);
    auto* clock = window->control<QTimer>("时钟1");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->interval(), 2500);
    EXPECT_TRUE(clock->isActive());
    // Starting the timer shows nothing new: the first step waits for the first timeout.
    EXPECT_EQ(shown(4), 1);
}

TEST_F(Slideshow, EachTickOfTheClockStepsEveryBox) {
    // The same clock, run faster.
    ui::startSlideshowTimer(*window, {std::chrono::milliseconds(100), ui::kBannerStepPause / 10});
    auto* clock = window->control<QTimer>("时钟1");
    EXPECT_EQ(clock->interval(), 100);
    // The timer's first tick moves every box to slide 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(4) == 2; }, 4000));
    EXPECT_EQ(shown(5), 2);
    EXPECT_EQ(shown(6), 2);
}

}  // namespace
