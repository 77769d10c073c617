// The hover-magnify gallery: mouse moves over the five pictures and over the bare background.
#include "ui/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <array>
#include <memory>

#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace {

// The order here is the order of pictures[] and of each row's geometry, so index i names the same
// picture in all three.
constexpr std::array<const char*, 5> kPictures = {"图片框7", "图片框9", "图片框10", "图片框11",
                                                  "图片框12"};

// Sends a move with no button held straight to the widget, so its handlers run before this
// returns; the real pointer never moves.
void moveMouseTo(QWidget* widget, QPointF local) {
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void moveMouseOver(QWidget* widget) {
    // The centre in the widget's own coordinates: a resting 图片框9 of 100 by 90 gets (50, 45).
    moveMouseTo(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

// Over the window's bare background: a point of its client area with no control under it.
void moveMouseOverBackground(QWidget* window) {
    // Scans row by row from the top-left corner and moves to the first point that childAt leaves
    // empty; FAIL() only when every pixel has a child, and it returns from this helper alone.
    for (int y = 0; y < window->height(); ++y) {
        for (int x = 0; x < window->width(); ++x) {
            if (!window->childAt(x, y)) return moveMouseTo(window, QPointF(x, y));
        }
    }
    FAIL() << "no bare background in the window";
}

struct Row {
    const char* over;  // a gallery picture, or nullptr for the window's bare background
    std::array<QRect, 5> geometry;  // 图片框7, 9, 10, 11, 12
    const char* topmost;            // the gallery picture in front of the other four
};

// Geometries in the sheet's coordinates. big9 spans x 2 to 151 and y 74 to 223, so it overlaps the
// lower part of rest7 and the left parts of rest10 and rest12.
const QRect rest7(2, 32, 100, 100), rest9(2, 136, 100, 90), rest10(106, 32, 100, 100),
    rest11(210, 32, 180, 100), rest12(106, 136, 230, 90);
const QRect big7(2, 32, 130, 170), big9(2, 74, 150, 150), big10(106, 32, 220, 140),
    big11(150, 32, 280, 120), big12(106, 100, 290, 130);

class Gallery : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<ui::MainWindow>();
        ui::installGallery(*window);
        window->show();
        for (std::size_t i = 0; i < kPictures.size(); ++i) {
            pictures[i] = window->control(kPictures[i]);
            ASSERT_NE(pictures[i], nullptr) << kPictures[i];
        }
        // topmost() scans only this parent's children, so all five pictures are taken to share the
        // parent of 图片框7.
        sheet = pictures[0]->parentWidget();
    }

    // The gallery picture latest in its siblings' stacking order.
    const char* topmost() const {
        // Qt keeps a parent's children in stacking order with the frontmost last, so the reverse
        // walk meets the front picture first; other siblings are skipped, and "" comes back when
        // none of the five is found.
        const QObjectList& siblings = sheet->children();
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
            for (const char* name : kPictures) {
                if ((*it)->objectName() == QString::fromUtf8(name)) return name;
            }
        }
        return "";
    }

    std::unique_ptr<ui::MainWindow> window;
    std::array<QWidget*, 5> pictures{};
    QWidget* sheet = nullptr;
};

TEST_F(Gallery, EachMoveWritesItsGeometryAndStacking) {
    const std::array<QRect, 5> atStart = {rest7, rest9, rest10, rest11, rest12};
    for (std::size_t i = 0; i < kPictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->geometry(), atStart[i]) << kPictures[i] << " at start";
    }

    // Rows run in order, each from the state the previous one left. A background move returns an
    // enlarged 图片框12 to rest but leaves 图片框9 or 图片框11 enlarged, and never changes which picture is
    // in front.
    const Row rows[] = {
        {"图片框7", {big7, rest9, rest10, rest11, rest12}, "图片框7"},
        {"图片框9", {rest7, big9, rest10, rest11, rest12}, "图片框9"},
        {"图片框9", {rest7, big9, rest10, rest11, rest12}, "图片框9"},  // no further growth
        {nullptr, {rest7, big9, rest10, rest11, rest12}, "图片框9"},    // not 图片框12: stays
        {"图片框10", {rest7, rest9, big10, rest11, rest12}, "图片框10"},
        {"图片框11", {rest7, rest9, rest10, big11, rest12}, "图片框11"},
        {nullptr, {rest7, rest9, rest10, big11, rest12}, "图片框11"},
        {"图片框12", {rest7, rest9, rest10, rest11, big12}, "图片框12"},
        {"图片框12", {rest7, rest9, rest10, rest11, big12}, "图片框12"},
        {nullptr, {rest7, rest9, rest10, rest11, rest12}, "图片框12"},  // back to rest, in front
        {"图片框7", {big7, rest9, rest10, rest11, rest12}, "图片框7"},
    };
    for (const Row& row : rows) {
        const char* over = row.over ? row.over : "background";
        if (row.over) {
            moveMouseOver(window->control(row.over));
        } else {
            moveMouseOverBackground(window.get());
        }
        for (std::size_t i = 0; i < kPictures.size(); ++i) {
            EXPECT_EQ(pictures[i]->geometry(), row.geometry[i]) << kPictures[i] << " over " << over;
        }
        EXPECT_STREQ(topmost(), row.topmost) << "over " << over;
    }
}

TEST_F(Gallery, EnlargedNinthCoversItsNeighbours) {
    moveMouseOver(window->control("图片框9"));
    // The lower part of 图片框7, the left parts of 图片框10 and 图片框12.
    for (QPoint point : {QPoint(50, 120), QPoint(120, 100), QPoint(120, 180)}) {
        // (50, 120), (120, 100) and (120, 180) lie in big9 and also in rest7, rest10 and rest12 in
        // turn, so the hit is 图片框9 only if it both grew and came to the front.
        QWidget* hit = sheet->childAt(point);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->objectName(), QString::fromUtf8("图片框9")) << point.x() << "," << point.y();
    }
}

TEST_F(Gallery, EnlargedTwelfthLiesInFrontOfTheWebButtonUntilTheBackgroundResetsIt) {
    QWidget* button = window->control("超级按钮2");
    ASSERT_NE(button, nullptr);
    // The centre in the button's parent's coordinates; using it with sheet->childAt relies on the
    // button being a child of sheet, which the next check tests.
    const QPoint inButton = button->geometry().center();
    EXPECT_EQ(sheet->childAt(inButton), button);

    moveMouseOver(window->control("图片框12"));
    EXPECT_EQ(sheet->childAt(inButton), window->control("图片框12"));

    moveMouseOverBackground(window.get());
    EXPECT_EQ(sheet->childAt(inButton), button);
}

TEST_F(Gallery, MovingOverAChildOfTheWindowIsNotTheBackground) {
    moveMouseOver(window->control("图片框12"));
    // 选择夹1 itself, outside the gallery: no handler runs.
    QWidget* tabs = window->control("选择夹1");
    ASSERT_NE(tabs, nullptr);
    // Sent to 选择夹1 itself rather than to the window, so it is not a background move and big12 must
    // stay.
    moveMouseTo(tabs, QPointF(5, 220));
    EXPECT_EQ(window->control("图片框12")->geometry(), big12);
}

}  // namespace
