/*
 * Builds the window from windowControls() in one pass. For each row it picks a parent (the window,
 * a page of the tab control, or an earlier-built named widget) and creates the widget. It then
 * applies the font, text, colours, geometry, cursor and picture, sets the combo row count, fits
 * the caption and sets visibility, in that order. Each built object is recorded under its layout
 * name, and typedControls turns those names into the typed Controls struct, stopping the program
 * if one is missing. The window also runs a close-query handler that cannot veto, and reports
 * mouse moves over its bare background.
 */
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <string>

#include "resources/store.h"
#include "ui/clip_frame.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/owner_drawn_button.h"
#include "ui/picture_box.h"
#include "ui/tab_control.h"
#include "ui/transparent_label.h"
#include "ui/window_system.h"

namespace ui {

namespace {

// The dropped list of 组合框1 is this tall in all.
constexpr int kDropDownHeight = 160;

// Rows one pixel taller than the font's own height.
class DeviceItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Keeps the base hint's width and sets the height to the font height plus one; finishCombo
    // divides by the same row height, so the two must change together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(option.fontMetrics.height() + 1);
        return size;
    }
};

// QColor::fromRgb(QRgb) ignores the alpha byte, so a 0xRRGGBB value gives an opaque colour;
// callers only pass values other than kDefault.
QColor rgb(int value) { return QColor::fromRgb(static_cast<QRgb>(value)); }

// Timer rows return nullptr, but the constructor builds timers itself before calling here, so it
// never receives a null widget; the final return covers out-of-range enum values.
QWidget* makeWidget(const Control& row, QWidget* parent) {
    switch (row.kind) {
        case Kind::Label:
            return new QLabel(parent);
        case Kind::TransparentLabel:
            return new TransparentLabel(parent);
        case Kind::PictureBox:
            return new PictureBox(parent);
        case Kind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            // Values run from 1 to 50, starting at 1, with a tick mark for every value and 5 steps
            // per page.
            slider->setRange(1, 50);
            slider->setValue(1);
            slider->setPageStep(5);
            slider->setSingleStep(1);
            slider->setTickPosition(QSlider::TicksAbove);
            slider->setTickInterval(1);
            return slider;
        }
        case Kind::OwnerDrawnButton:
            return new OwnerDrawnButton(parent);
        case Kind::PushButton:
            return new QPushButton(parent);
        case Kind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            // The delegate is parented to the combo box, which therefore owns and deletes it.
            combo->setItemDelegate(new DeviceItemDelegate(combo));
            return combo;
        }
        case Kind::TabControl:
            return new TabControl(parent);
        case Kind::Frame:
            return new ClipFrame(parent);
        case Kind::Timer:
            return nullptr;
    }
    return nullptr;
}

// Labels are set to plain text, so the text is never read as markup, and only labels take the
// row's alignment; buttons of any QAbstractButton kind take the text; any other widget ignores it.
void applyText(const Control& row, QWidget* widget) {
    const QString text = displayText(row.text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        switch (row.align) {
            case Align::TopLeftWrap:
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
                break;
            case Align::LeftCentred:
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                label->setWordWrap(false);
                break;
            case Align::Default:
                break;
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    }
}

// The early return leaves the palette untouched when both colours are default. A combo box takes
// its background as Base (the field) with no auto-fill; other widgets take it as Window and fill
// it. For 组合框1 this gives blue text on white, and its list view gets the same palette, so the
// dropped list matches.
void applyColours(const Control& row, QWidget* widget) {
    if (row.textColour == kDefault && row.background == kDefault) return;
    QPalette palette = widget->palette();
    if (row.textColour != kDefault) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, rgb(row.textColour));
        }
    }
    if (row.background != kDefault) {
        if (row.kind == Kind::ComboBox) {
            palette.setColor(QPalette::Base, rgb(row.background));
        } else {
            palette.setColor(QPalette::Window, rgb(row.background));
            widget->setAutoFillBackground(true);
        }
    }
    widget->setPalette(palette);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->view()->setPalette(palette);
}

void applyFont(const Control& row, QWidget* widget) {
    // A pixel height of 0 selects the default GUI font and ignores the face, as the header's
    // TextFont rule states.
    const QFont font = row.font.pixelHeight > 0
                           ? layoutFont(row.font.face, row.font.pixelHeight, row.font.weight)
                           : defaultGuiFont();
    if (auto* tabs = qobject_cast<TabControl*>(widget)) {
        // The font is the headings'; the pages' controls keep their own.
        tabs->tabBar()->setFont(font);
        // A font set on a widget is inherited by its children, so the tab control itself falls
        // back to the default GUI font and only the tab bar keeps the row's font; the pages'
        // controls then inherit the default and apply their own.
        tabs->setFont(defaultGuiFont());
    } else {
        widget->setFont(font);
    }
}

// The built control `name` as a T. A layout without it is a fault of the build itself, found
// at the first start: the program stops, naming the control.
template <typename T>
T* builtAs(const QHash<QString, QObject*>& built, const char* name) {
    // qobject_cast of a missing entry (nullptr) also yields nullptr, so an absent name and a wrong
    // kind both end in qFatal.
    auto* control = qobject_cast<T*>(built.value(QString::fromUtf8(name)));
    if (!control) qFatal("the window layout has no control %s of the expected kind", name);
    return control;
}

// Clip buttons are placed by their 1-based button number, and the picture boxes 图片框1 through
// 图片框kPictureBoxCount must all exist. Call it only after every row has been built.
Controls typedControls(const QHash<QString, QObject*>& built) {
    Controls c;
    for (const ClipButton& row : kClipButtons) {
        c.clipButtons[row.button - 1] = builtAs<QPushButton>(built, row.name);
    }
    for (int n = 1; n <= kPictureBoxCount; ++n) {
        // For n = 7 this gives "图片框7".
        const std::string name = "图片框" + std::to_string(n);
        c.pictureBoxes[n - 1] = builtAs<PictureBox>(built, name.c_str());
    }
    c.tabs = builtAs<TabControl>(built, kTabControlName);
    c.stopButton = builtAs<OwnerDrawnButton>(built, "超级按钮1");
    c.volumeSlider = builtAs<QSlider>(built, "滑块条1");
    c.deviceList = builtAs<QComboBox>(built, "组合框1");
    c.webPageButtons = {builtAs<OwnerDrawnButton>(built, "超级按钮2"),
                        builtAs<OwnerDrawnButton>(built, "超级按钮3")};
    c.studioLabel = builtAs<QLabel>(built, "标签1");
    c.bannerFrame = builtAs<ClipFrame>(built, "外形框1");
    c.bannerLabel = builtAs<TransparentLabel>(built, "透明标签3");
    c.chatLink = builtAs<TransparentLabel>(built, "透明标签4");
    c.chatArea = builtAs<TransparentLabel>(built, "透明标签5");
    c.slideshowClock = builtAs<QTimer>(built, "时钟1");
    c.trayButton = builtAs<QPushButton>(built, "按钮91");
    return c;
}

// The caption's room: the button less the style's frame (Fusion: 1 px each side).
int captionWidth(QPushButton* button) {
    // initFrom copies the button's current rect, state and style, so its geometry must already be
    // set; the constructor fits captions only after setGeometry.
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

void finishCombo(QComboBox* combo) {
    // With a font height of 17 the rows are 18 px tall, and (160 - 2) / 18 = 8 rows are visible;
    // std::max keeps at least one row for very large fonts.
    const int rowHeight = combo->fontMetrics().height() + 1;
    combo->setMaxVisibleItems(std::max(1, (kDropDownHeight - 2) / rowHeight));
}

}  // namespace

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    // Fonts are installed before any layout font is looked up, and the window's default GUI font
    // is inherited by every control that sets none of its own.
    installFonts();
    setFont(defaultGuiFont());
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    // The pointer over the bare background is an event of its own.
    setMouseTracking(true);

    // Maps each layout name to its object; QHash::insert replaces an existing key, so a duplicate
    // name would leave only the later control reachable here.
    QHash<QString, QObject*> built;
    TabControl* tabs = nullptr;
    for (const Control& row : windowControls()) {
        const QString name = QString::fromUtf8(row.name);
        // Timers become children of the window, with no geometry, and are skipped by all the
        // widget steps below.
        if (row.kind == Kind::Timer) {
            auto* timer = new QTimer(this);
            timer->setObjectName(name);
            built.insert(name, timer);
            continue;
        }
        QWidget* parent = this;
        if (row.parent) {
            const QString parentName = QString::fromUtf8(row.parent);
            // A tab-control parent resolves to page(row.page), which needs the tab row to be built
            // first. Any other name resolves to an earlier-built widget, such as 外形框1 for 透明标签3;
            // an unknown or not-yet-built name leaves the window as the parent.
            if (tabs && parentName == tabs->objectName()) {
                parent = tabs->page(row.page);
            } else {
                if (auto* widget = qobject_cast<QWidget*>(built.value(parentName))) parent = widget;
            }
        }
        QWidget* widget = makeWidget(row, parent);
        widget->setObjectName(name);
        built.insert(name, widget);
        if (auto* tabControl = qobject_cast<TabControl*>(widget)) {
            tabs = tabControl;
            // The pages are added as soon as the tab control exists, so that later rows can be
            // placed on tabs->page(n).
            for (const TabPage& page : kTabPages) {
                tabs->addPage(QString::fromUtf8(page.caption), page.headingWidth,
                              kTabHeadingHeight);
            }
            tabs->setCurrentIndex(0);
        }
        // The font goes first: the natural height below and the caption fitting both measure with
        // it.
        applyFont(row, widget);
        applyText(row, widget);
        applyColours(row, widget);
        // A height of 0 takes the widget's natural height, as 组合框1 does, measured with the font
        // just applied.
        const int height = row.height > 0 ? row.height : widget->sizeHint().height();
        widget->setGeometry(row.left, row.top, row.width, height);
        // The pages are fitted only after the tab control has its final geometry.
        if (auto* tabControl = qobject_cast<TabControl*>(widget)) tabControl->fitPages();
        if (row.cursor != Qt::ArrowCursor) widget->setCursor(row.cursor);
        // A picture is set only for a nonzero number that the store can resolve; otherwise the box
        // stays empty and shows its background colour, if it has one.
        if (auto* box = qobject_cast<PictureBox*>(widget); box && row.picture) {
            if (const resources::LayoutPicture* picture = resources::layoutPictureOf(row.picture)) {
                box->setPicture(picture->content());
            }
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) finishCombo(combo);
        // Only PushButton rows, the clip buttons and 按钮91, have their font shrunk to fit the
        // caption's room.
        if (auto* button = qobject_cast<QPushButton*>(widget);
            button && row.kind == Kind::PushButton)
            button->setFont(fittedFont(button->font(), button->text(), captionWidth(button)));
        // Hidden controls are still fully built; the chat link, for example, is read from the text
        // of the hidden 透明标签4.
        if (!row.visible) widget->hide();
    }

    controls_ = typedControls(built);

    // For a 1920×1080 screen at (0, 0), the window moves to ((1920-402)/2, (1080-516)/2) = (759,
    // 282), using the outer size rather than the 400×490 client size.
    setFixedSize(kClientWidth, kClientHeight);
    // Centred by the outer size, frame included. A Wayland compositor places windows itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen && windowSystemTakesRequests()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - kOuterWidth) / 2,
             area.y() + (area.height() - kOuterHeight) / 2);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::setCloseQueryHandler(std::function<void()> handler) {
    closeQuery_ = std::move(handler);
}

// The handler runs first and its result is not consulted; the event is always accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeQuery_) closeQuery_();
    event->accept();
}

// Mouse tracking, turned on in the constructor, delivers moves with no button held; childAt
// returning null means the point is over the bare background.
void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // Moves over children without mouse tracking of their own arrive here too.
    if (!childAt(event->position().toPoint())) emit backgroundMouseMoved();
    QWidget::mouseMoveEvent(event);
}

}  // namespace ui
