// Every control of the built window against its row of the layout table (ui/layout.cpp):
// class, parent, place, text, font, colours, visibility and cursor, and nothing beyond the table.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <set>

#include "tests/window/test_pictures.h"
#include "ui/clip_buttons.h"
#include "ui/clip_frame.h"
#include "ui/deployment.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"
#include "ui/picture_box.h"
#include "ui/skin.h"
#include "ui/tab_control.h"
#include "ui/transparent_label.h"

namespace {

// A row whose font pixel height is 0 sets no font, so its widget must keep this family at 12 px
// and weight 400.
constexpr char kGuiFace[] = "WenQuanYi Micro Hei";  // the default GUI font, 12 px
// A row that gives a pixel height but a null face expects this family. It is also the expected
// face of every clip button.
constexpr char kSong[] = "宋体";                    // the face of a sized font that names none

// Maps a layout kind to the class name the built widget's metaObject must report; for a namespaced
// class that name carries its namespace, as in "ui::PictureBox". The empty string after the switch
// is reached only by a value outside the enum, and it matches no widget's class name.
const char* classOf(ui::Kind kind) {
    switch (kind) {
        case ui::Kind::Label:
            return "QLabel";
        case ui::Kind::TransparentLabel:
            return "ui::TransparentLabel";
        case ui::Kind::PictureBox:
            return "ui::PictureBox";
        case ui::Kind::Slider:
            return "QSlider";
        case ui::Kind::OwnerDrawnButton:
            return "ui::OwnerDrawnButton";
        case ui::Kind::PushButton:
            return "QPushButton";
        case ui::Kind::ComboBox:
            return "QComboBox";
        case ui::Kind::TabControl:
            return "ui::TabControl";
        case ui::Kind::Frame:
            return "ui::ClipFrame";
        case ui::Kind::Timer:
            return "QTimer";
    }
    return "";
}

// Names are compared as strings, so two copies of the same text match even at different addresses.
bool isClipButton(const ui::Control& row) {
    for (const ui::ClipButton& button : ui::kClipButtons)
        if (std::string(button.name) == row.name) return true;
    return false;
}

// The rows of the layout that are widgets, clip buttons left to a test of their own.
std::vector<const ui::Control*> fixedWidgetRows() {
    // Timer rows are left out because a timer is not a widget; the timer is checked on its own in
    // the test that looks for extra controls.
    std::vector<const ui::Control*> rows;
    for (const ui::Control& row : ui::windowControls())
        if (row.kind != ui::Kind::Timer && !isClipButton(row)) rows.push_back(&row);
    return rows;
}

class Window : public ::testing::Test {
  protected:
    // Each test builds a fresh window, so showing it, moving controls or setting pictures in one
    // test cannot reach the next.
    void SetUp() override { window_ = std::make_unique<ui::MainWindow>(); }

    // Tests assert the result is not null before using it wherever a lookup could miss.
    QWidget* widget(const char* name) const { return window_->control(name); }
    ui::TabControl* tabs() const { return window_->control<ui::TabControl>("选择夹1"); }

    // Only labels and abstract buttons carry text here; any other widget gives an empty string,
    // which must then equal the display text of its row.
    QString textOf(QWidget* w) const {
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        return {};
    }

    std::unique_ptr<ui::MainWindow> window_;
};

// QColor::fromRgb with a QRgb ignores the alpha byte, so 0x00E080 from the table gives (0, 224,
// 128) at full opacity.
QColor rgb(int value) { return QColor::fromRgb(static_cast<QRgb>(value)); }

// A null face means the default GUI face; family, pixel size and weight are all compared, and the
// name labels any failure.
void expectFont(const QFont& font, const char* face, int pixelHeight, int weight,
                const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(font.family(), QString::fromUtf8(face ? face : kGuiFace));
    EXPECT_EQ(font.pixelSize(), pixelHeight);
    EXPECT_EQ(font.weight(), weight);
}

TEST_F(Window, EveryControlMatchesItsLayoutRow) {
    for (const ui::Control* row : fixedWidgetRows()) {
        const ui::Control& e = *row;
        SCOPED_TRACE(e.name);
        QWidget* w = widget(e.name);
        // The check must stop here, since every check below dereferences w.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), classOf(e.kind));

        QWidget* parent = window_.get();
        // A row whose parent is the tab control gives a page index, and the widget must sit on
        // that page, not on the tab control itself. Another parent name is looked up as a control,
        // and no parent at all means the main window.
        if (e.parent && std::string(e.parent) == ui::kTabControlName) {
            parent = tabs()->page(e.page);
        } else if (e.parent) {
            parent = widget(e.parent);
        }
        EXPECT_EQ(w->parentWidget(), parent);

        EXPECT_EQ(w->pos(), QPoint(e.left, e.top));
        EXPECT_EQ(w->width(), e.width);
        // A height of 0 or less in the row means the widget keeps the height of its own size hint.
        if (e.height > 0) {
            EXPECT_EQ(w->height(), e.height);
        } else {
            EXPECT_EQ(w->height(), w->sizeHint().height()) << "natural height";
        }

        EXPECT_EQ(textOf(w), ui::displayText(e.text));

        // For a tab control the font checked is the tab bar's, the one its captions are drawn in.
        auto* tabControl = qobject_cast<QTabWidget*>(w);
        const QFont font = tabControl ? tabControl->tabBar()->font() : w->font();
        if (e.font.pixelHeight == 0) {
            expectFont(font, kGuiFace, 12, 400, e.name);
        } else {
            expectFont(font, e.font.face ? e.font.face : kSong, e.font.pixelHeight, e.font.weight,
                       e.name);
        }

        // kDefault means the row leaves this colour alone, so nothing is checked for it.
        if (e.textColour != ui::kDefault) {
            EXPECT_EQ(w->palette().color(QPalette::WindowText), rgb(e.textColour));
        }
        // A combo box has its dropped list's Text and Base colours checked whether or not the row
        // sets them, and its own background fill is not checked.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(combo->view()->palette().color(QPalette::Text), rgb(e.textColour));
            EXPECT_EQ(combo->view()->palette().color(QPalette::Base), rgb(e.background));
        } else if (e.background != ui::kDefault) {
            EXPECT_TRUE(w->autoFillBackground());
            EXPECT_EQ(w->palette().color(QPalette::Window), rgb(e.background));
        } else {
            EXPECT_FALSE(w->autoFillBackground());
        }
        EXPECT_EQ(w->cursor().shape(), e.cursor);
        // isHidden rather than isVisible, because the window is not shown in this test and
        // isVisible would be false for every control.
        EXPECT_EQ(w->isHidden(), !e.visible);
    }
}

TEST_F(Window, AllNinetyClipButtonsSitInTheirCells) {
    // Two buttons in one cell give a single entry in the set, so the count of 90 below then fails.
    std::set<std::tuple<int, int, int>> cells;  // page, column, row
    for (const ui::ClipButton& b : ui::kClipButtons) {
        SCOPED_TRACE(b.name);
        auto* button = window_->control<QPushButton>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->metaObject()->className(), "QPushButton");
        EXPECT_EQ(button->parentWidget(), tabs()->page(b.page));
        // Every clip button is 72 × 32 whatever its row says; only its position comes from the
        // table.
        EXPECT_EQ(button->geometry(), QRect(b.left, b.top, 72, 32));
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        expectFont(button->font(), kSong, 12, 400, b.name);
        EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(button->isEnabled());
        // Only the Tab bit is masked, so TabFocus and StrongFocus both pass.
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

        // The grid: columns 6 + 78k, rows 32 + 32k; three buttons sit 2 px low.
        const std::string name = b.name;
        // Only these three buttons have the 2 px drop, e.g. a top of 66 with a drop of 2 gives row
        // (66 - 2 - 32) / 32 = 1.
        const int drop = (name == "按钮52" || name == "按钮9" || name == "按钮10") ? 2 : 0;
        // For example, a left of 318 gives (318 - 6) / 78 = 4, the last of the five columns.
        EXPECT_EQ((b.left - 6) % 78, 0);
        EXPECT_EQ((b.top - drop - 32) % 32, 0);
        cells.insert({b.page, (b.left - 6) / 78, (b.top - drop - 32) / 32});
    }
    // Three pages × five columns × six rows is exactly 90 cells, so 90 distinct cells inside these
    // bounds means each cell holds exactly one button.
    EXPECT_EQ(cells.size(), 90u) << "every cell of the three pages holds one button";
    for (const auto& [page, column, row] : cells) {
        EXPECT_TRUE(page >= 0 && page <= 2 && column >= 0 && column < 5 && row >= 0 && row < 6);
    }
}

// Every caption fits its button: measured in the button's own font against the room the style
// leaves for it (the contents rect: the button less the style's frame), and its Latin letters
// and digits are half as wide as its hanzi, as in 宋体.
TEST_F(Window, EveryCaptionFitsItsButton) {
    int latinCaptions = 0;
    for (const ui::ClipButton& b : ui::kClipButtons) {
        auto* button = window_->control<QPushButton>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        // initFrom copies the button's rect, state and palette into the option, so the style
        // measures the contents rect for this button's actual size.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect area =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // A contents rect that spills past the button would make the width check below
        // meaningless.
        ASSERT_TRUE(button->rect().contains(area)) << b.name;
        const QFontMetrics metrics(button->font());
        const QString caption = button->text();
        EXPECT_LE(metrics.horizontalAdvance(caption), area.width())
            << b.name << " " << b.caption << " in " << button->font().family().toStdString()
            << " / " << QFontInfo(button->font()).family().toStdString();

        // The face at its own width: a caption condensed to fit has all its glyphs narrowed.
        QFont face = button->font();
        // Unstretched undoes any condensing applied to the button's font, so the glyph widths
        // compare at the face's natural width.
        face.setStretch(QFont::Unstretched);
        const QFontMetrics faceMetrics(face);
        // One hanzi's advance is the reference: each Latin letter or digit must take at most half
        // of it.
        const int hanzi = faceMetrics.horizontalAdvance(QString::fromUtf8("笑"));
        bool latin = false;
        for (const QChar ch : caption) {
            // Hanzi and every other non-ASCII character are skipped, and so are ASCII spaces and
            // punctuation; only ASCII letters and digits are measured.
            if (ch.unicode() >= 0x80 || !ch.isLetterOrNumber()) continue;
            latin = true;
            EXPECT_LE(2 * faceMetrics.horizontalAdvance(ch), hanzi)
                << b.name << " " << b.caption << ": '" << ch.toLatin1() << "' is wider than half";
        }
        latinCaptions += latin;
        // A condensed caption is reported on stdout rather than failed, so the log shows how far
        // each one was squeezed.
        if (button->font().stretch() != QFont::AnyStretch) {
            std::printf("%s %s: condensed to %d%%, %d of %d px\n", b.name, b.caption,
                        button->font().stretch(), metrics.horizontalAdvance(caption), area.width());
        }
    }
    // Fewer than twelve captions with Latin letters or digits would mean the half-width check
    // above tested almost nothing.
    EXPECT_GE(latinCaptions, 12) << "F1-F12 name their keys";
}

TEST_F(Window, HoldsNoControlBeyondTheLayout) {
    QSet<QString> expected;
    // The timer is a QObject and not a QWidget, so findChildren<QWidget*> never returns it; that
    // is why it is checked separately below.
    for (const ui::Control& row : ui::windowControls())
        if (row.kind != ui::Kind::Timer) expected.insert(QString::fromUtf8(row.name));

    // Named widgets, leaving out the toolkit's own parts of composite widgets.
    QSet<QString> found;
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Unnamed children and "qt_"-prefixed ones are parts that composite widgets such as the
        // combo box and the tab widget create for themselves.
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) continue;
        // Children of a tab bar are skipped as toolkit parts as well.
        if (qobject_cast<QTabBar*>(w->parentWidget())) continue;
        found.insert(name);
    }
    // Set equality fails both on a row with no widget and on a named widget with no row.
    EXPECT_EQ(found, expected);

    auto* timer = window_->control<QTimer>("时钟1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->parent(), window_.get());
    // The slideshow clock must not be running straight after construction.
    EXPECT_FALSE(timer->isActive());
    // Exactly one timer of this name, so looking it up by name cannot return a different object.
    EXPECT_EQ(window_->findChildren<QTimer*>(QStringLiteral("时钟1")).size(), 1);
}

// The typed handles are the very controls the layout names, and a clip's button is found by
// its number alone: the hidden 按钮91 is no clip.
TEST_F(Window, TypedControlsAreTheLayoutsControls) {
    const ui::Controls& c = window_->controls();
    for (const ui::ClipButton& row : ui::kClipButtons) {
        SCOPED_TRACE(row.name);
        // A clip button is found by the button number in its row, never by its name.
        EXPECT_EQ(c.clipButton(row.button), widget(row.name));
    }
    // Zero, a negative number and one past kClipCount are all out of range and must give null.
    for (int n : {0, -1, ui::kClipCount + 1}) EXPECT_EQ(c.clipButton(n), nullptr) << n;
    // Picture boxes are numbered from 1, so 0 and kPictureBoxCount + 1 are the two out-of-range
    // neighbours tested below.
    for (int n = 1; n <= ui::kPictureBoxCount; ++n) {
        const std::string name = "图片框" + std::to_string(n);
        EXPECT_EQ(c.pictureBox(n), widget(name.c_str())) << name;
    }
    EXPECT_EQ(c.pictureBox(0), nullptr);
    EXPECT_EQ(c.pictureBox(ui::kPictureBoxCount + 1), nullptr);
    const std::pair<QObject*, const char*> named[] = {
        {c.tabs, "选择夹1"},
        {c.stopButton, "超级按钮1"},
        {c.volumeSlider, "滑块条1"},
        {c.deviceList, "组合框1"},
        {c.webPageButtons[0], "超级按钮2"},
        {c.webPageButtons[1], "超级按钮3"},
        {c.studioLabel, "标签1"},
        {c.bannerFrame, "外形框1"},
        {c.bannerLabel, "透明标签3"},
        {c.chatLink, "透明标签4"},
        {c.chatArea, "透明标签5"},
        {c.trayButton, "按钮91"},
    };
    for (const auto& [control, name] : named) EXPECT_EQ(control, widget(name)) << name;
    EXPECT_EQ(c.slideshowClock, window_->control<QTimer>("时钟1"));
}

TEST_F(Window, TabControlHasTheFiveCaptionsAndStartsOnTheFirstPage) {
    ASSERT_EQ(tabs()->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs()->tabText(i), QString::fromUtf8(ui::kTabPages[std::size_t(i)].caption));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(tabs()->tabPosition(), QTabWidget::North);
    // A page's coordinates are the tab control's own, header row included.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs()->page(i)->geometry(), QRect(0, 0, 400, 230));
}

TEST_F(Window, PagesShowOnlyTheirOwnControls) {
    // The window must be shown, because isVisible is true only when every ancestor is visible too.
    window_->show();
    // Coming back to 2 and then 0 after 4 checks that switching pages hides and reshows controls
    // in both directions, not only on the first switch.
    for (int page : {0, 1, 2, 3, 4, 2, 0}) {
        tabs()->setCurrentIndex(page);
        SCOPED_TRACE(page);
        for (const ui::Control* e : fixedWidgetRows()) {
            // A negative page marks a row outside the tab pages, which shows whenever the row is
            // visible.
            const bool shown = e->visible && (e->page < 0 || e->page == page);
            EXPECT_EQ(widget(e->name)->isVisible(), shown) << e->name;
        }
        for (const ui::ClipButton& b : ui::kClipButtons) {
            EXPECT_EQ(widget(b.name)->isVisible(), b.page == page) << b.name;
        }
        // The never-shown pair, and the strip above the tabs on every page.
        EXPECT_FALSE(widget("按钮91")->isVisible());
        EXPECT_FALSE(widget("透明标签4")->isVisible());
        for (const char* strip : {"标签4", "标签3", "标签5", "标签6", "标签7"}) {
            QWidget* w = widget(strip);
            EXPECT_TRUE(w->isVisible()) << strip;
            // Stacked above the tab control.
            const QWidgetList order = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            EXPECT_GT(order.indexOf(w), order.indexOf(tabs())) << strip;
        }
    }
}

TEST_F(Window, WindowFrameCaptionAndPlacement) {
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(ui::kWindowCaption));
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    // Equal minimum and maximum sizes fix the window's size, so the frame offers no resizing.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "not resizable";
    // Tracking makes the window receive moves with no button held, which the pointer tests rely
    // on.
    EXPECT_TRUE(window_->hasMouseTracking());

    // Every control shows as placed: the client area holds them all (the red line runs on
    // to the edge by design, so only its start counts).
    const QRect client = window_->rect();
    for (const ui::Control* e : fixedWidgetRows()) {
        // Controls with a parent are checked against their parent rather than the client area; 标签4
        // has only its starting point checked, below.
        if (e->parent || std::string(e->name) == "标签4") continue;
        QWidget* w = widget(e->name);
        EXPECT_TRUE(client.contains(w->geometry())) << e->name;
    }
    EXPECT_TRUE(client.contains(widget("标签4")->pos()));

    // Centred by the outer size, 402 × 516, with integer division.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window_->show();
    // For example, a 1920 × 1080 screen at 0, 0 puts the frame at x (1920 - 402) / 2 = 759 and y
    // (1080 - 516) / 2 = 282.
    EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 402) / 2,
                                                         screen.y() + (screen.height() - 516) / 2));
}

TEST_F(Window, VolumeSliderAndDeviceListProperties) {
    auto* slider = window_->control<QSlider>("滑块条1");
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(slider->pageStep(), 5);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(slider->tickInterval(), 1);

    auto* combo = window_->control<QComboBox>("组合框1");
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentIndex(), -1);
    // Rows one pixel taller than the font; the dropped list about 160 px in all.
    for (int i = 0; i < 20; ++i) combo->addItem(QStringLiteral("Device %1").arg(i), i + 1);
    const int row = combo->view()->sizeHintForRow(0);
    EXPECT_EQ(row, combo->fontMetrics().height() + 1);
    // The visible rows fit in 160 px, while one row more would pass 158; with 17 px rows, 9 rows
    // make 153 and 10 make 170.
    EXPECT_LE(combo->maxVisibleItems() * row, 160);
    EXPECT_GT((combo->maxVisibleItems() + 1) * row, 160 - 2);
}

TEST_F(Window, BannerFrameClipsItsLabel) {
    auto* label = window_->control<QLabel>("透明标签3");
    // Two lines make the label taller than the frame, so the frame has to clip it.
    label->setText(QStringLiteral("line one\nline two"));
    window_->show();
    // 212 × 48 at (1, 1) in a 212 × 24 frame: only the part inside the frame is visible.
    EXPECT_EQ(label->visibleRegion().boundingRect(), QRect(0, 0, 211, 23));
    // Moved up 19 px, the label's rows 19 to 42 fall inside the frame: a band 24 high that starts
    // at y 19 and is still 211 wide.
    label->move(1, -19);
    EXPECT_EQ(label->visibleRegion().boundingRect(), QRect(0, 19, 211, 24));
}

TEST_F(Window, CloseRunsTheQueryHandlerThenCloses) {
    int calls = 0;
    window_->setCloseQueryHandler([&] {
        ++calls;
        EXPECT_TRUE(window_->isVisible()) << "the handler runs before the window goes";
    });
    window_->show();
    // close() returns true only when the close event was accepted.
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(Window, OwnerDrawnButtonIsRaisedInTheSchemeColours) {
    auto* button = widget("超级按钮1");
    window_->show();
    const QImage image = button->grab().toImage();
    ASSERT_EQ(image.size(), QSize(72, 28));
    // A white face inside a dark outline; the bevel lit white at the top and left and shaded
    // mint at the bottom and right.
    const QColor outline(image.pixel(36, 0));
    // Lightness runs from 0 to 255 in QColor, so a value below 160 marks a dark outline.
    EXPECT_LT(outline.lightness(), 160);
    EXPECT_EQ(outline, QColor(image.pixel(71, 14)));
    EXPECT_EQ(QColor(image.pixel(36, 1)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(1, 14)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(36, 26)), QColor(0, 224, 128));
    EXPECT_EQ(QColor(image.pixel(70, 14)), QColor(0, 224, 128));
    // x 5 is inside the face, past the one-pixel bevel, and it is white like the lit bevel.
    EXPECT_EQ(QColor(image.pixel(5, 14)), QColor(255, 255, 255));
    // The caption in red.
    int inked = 0;
    // Strongly red pixels are counted in a box inside the bevel; more than 20 shows that the
    // caption was drawn in red, whatever shape its glyphs take.
    for (int y = 6; y < 22; ++y) {
        for (int x = 8; x < 64; ++x) {
            const QColor c(image.pixel(x, y));
            inked += c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    }
    EXPECT_GT(inked, 20);
}

// Pointer moves go in at the window-system level, so the toolkit picks the receiver and
// propagates as it does for real input.
class Pointer : public Window {
  protected:
    void SetUp() override {
        Window::SetUp();
        window_->show();
        // Events sent through the handle reach the window only once it is exposed, so the pointer
        // tests wait for that first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        handle_ = window_->windowHandle();
    }
    // A move sent to the QWindow goes through the toolkit's own hit testing, not straight to one
    // chosen widget.
    void move(QPoint p) { QTest::mouseMove(handle_, p); }

    QWindow* handle_ = nullptr;
};

TEST_F(Pointer, BackgroundMovesOnlyOverTheBareClientArea) {
    struct Case {
        const char* where;
        QPoint point;
        bool background;
    };
    // The points are in window coordinates. The hidden 透明标签4 counts as bare area because a hidden
    // widget takes no pointer events.
    const Case cases[] = {
        {"right of the stop button", {395, 250}, true},
        {"left of 图片框2", {1, 440}, true},
        {"below the banner frame", {200, 488}, true},
        {"over the hidden 透明标签4", {266, 426}, true},
        {"a clip button", {30, 50}, false},
        {"the tab page beside the buttons", {395, 100}, false},
        {"a tab heading", {40, 15}, false},
        {"a grey bar", {76, 10}, false},
        {"标签8", {50, 360}, false},
        {"the banner picture", {200, 300}, false},
        {"the stop button", {350, 250}, false},
        {"the slider", {200, 250}, false},
        {"the device list", {250, 362}, false},
    };
    QSignalSpy spy(window_.get(), &ui::MainWindow::backgroundMouseMoved);
    for (const Case& c : cases) {
        spy.clear();
        move(c.point);
        // The second point differs by 1 px, so it is a real move, and a background point must give
        // two emissions.
        move(c.point + QPoint(0, 1));  // every move counts, not only the first
        EXPECT_EQ(spy.count(), c.background ? 2 : 0) << c.where;
    }
    // Dragging over a label: the label passes the move on to the window, which must still
    // see that the pointer is over a child.
    spy.clear();
    // With the button held, the label under the press keeps receiving the moves, and the window
    // sees them only as they are passed on.
    QTest::mousePress(handle_, Qt::LeftButton, {}, QPoint(50, 360));
    move(QPoint(52, 361));
    move(QPoint(54, 362));
    QTest::mouseRelease(handle_, Qt::LeftButton, {}, QPoint(54, 362));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Pointer, PictureBoxesAndTheClickAreaReportTheirEvents) {
    auto* banner = window_->control<ui::PictureBox>("图片框1");
    auto* animation = window_->control<ui::PictureBox>("图片框8");
    auto* clickArea = window_->control<QLabel>("透明标签5");
    QSignalSpy moved(banner, &ui::PictureBox::mouseMoved);
    QSignalSpy boxPressed(animation, &ui::PictureBox::leftButtonPressed);
    // The area is typed as a QLabel, so its signal is connected by name through the string form of
    // SIGNAL.
    QSignalSpy areaPressed(clickArea, SIGNAL(leftButtonPressed()));

    // Three moves at different points over 图片框1 must give three signals.
    for (int i = 0; i < 3; ++i) move(QPoint(100 + i, 300));
    EXPECT_EQ(moved.count(), 3);

    QTest::mousePress(handle_, Qt::LeftButton, {}, QPoint(350, 420));  // on 图片框8
    QTest::mouseRelease(handle_, Qt::LeftButton, {}, QPoint(350, 420));
    // A right press and release on the same box must emit nothing; only the left press counts.
    QTest::mousePress(handle_, Qt::RightButton, {}, QPoint(350, 420));
    QTest::mouseRelease(handle_, Qt::RightButton, {}, QPoint(350, 420));
    EXPECT_EQ(boxPressed.count(), 1);
    EXPECT_EQ(areaPressed.count(), 0);

    QTest::mousePress(handle_, Qt::LeftButton, {}, QPoint(331, 412));  // the area's margin
    EXPECT_EQ(areaPressed.count(), 1) << "the press itself, not the release";
    QTest::mouseRelease(handle_, Qt::LeftButton, {}, QPoint(331, 412));
    EXPECT_EQ(areaPressed.count(), 1);
    EXPECT_EQ(boxPressed.count(), 1);
}

struct SkinCase {
    int scheme;
    QColor frame;  // invalid: no skin
};

class Skin : public ::testing::TestWithParam<SkinCase> {
  protected:
    // The skin is global, so each case ends by applying scheme 0, the one the instances pair with
    // no frame colour.
    void TearDown() override { ui::applySkin(0); }
};

TEST_P(Skin, FramesPushButtonsInTheSchemeColour) {
    QWidget host;
    // Switching off takes a skin that is on.
    if (!GetParam().frame.isValid()) ui::applySkin(3);
    // One button created before the switch and one after: the skin must restyle existing buttons
    // and also reach buttons made later.
    auto* button = new QPushButton(QStringLiteral("按钮"), &host);  // exists before the switch
    button->setGeometry(0, 0, 72, 32);
    host.resize(72, 32);
    ui::applySkin(GetParam().scheme);
    auto* later = new QPushButton(QStringLiteral("按钮"), &host);  // made after it
    later->setGeometry(0, 0, 72, 32);
    for (QPushButton* b : {button, later}) {
        // The top-middle pixel is read because that is where the frame line is drawn.
        const QColor top(b->grab().toImage().pixel(36, 0));
        if (GetParam().frame.isValid()) {
            EXPECT_TRUE(window_test::near(top, GetParam().frame)) << top.name().toStdString();
        } else {
            // With no skin, the top pixel must be near none of the three scheme frame colours.
            EXPECT_FALSE(window_test::near(top, QColor(198, 197, 215)) ||
                         window_test::near(top, QColor(123, 158, 189)) ||
                         window_test::near(top, QColor(164, 185, 127)));
        }
    }
}

// Scheme 4 is paired with an invalid colour, like 0, so it must leave push buttons unskinned.
INSTANTIATE_TEST_SUITE_P(Schemes, Skin,
                         ::testing::Values(SkinCase{1, QColor(123, 158, 189)},
                                           SkinCase{2, QColor(164, 185, 127)},
                                           SkinCase{3, QColor(198, 197, 215)},
                                           SkinCase{0, QColor()}, SkinCase{4, QColor()}));

}  // namespace
