/*
 * A tab control whose controls sit on sheets covering the whole widget rather than on the stacked
 * pages. addTab gets an empty placeholder, and showPage shows only the current sheet on every
 * currentChanged. The tab bar is raised after each add and fit so the sheets never cover it.
 * HeadingBar answers size hints from the sizes given to addPage.
 */
#include "ui/tab_control.h"

#include <QTabBar>

namespace ui {

namespace {

// Headings of fixed sizes, so that the bars of the top strip fall between them whatever the
// font measures.
class HeadingBar : public QTabBar {
  public:
    explicit HeadingBar(QWidget* parent) : QTabBar(parent) {
        setExpanding(false);
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(false);
        setDrawBase(false);
    }

    void setHeadingSize(int index, QSize size) {
        // The vector grows on demand; skipped indices keep an invalid QSize, which tabSizeHint
        // treats as "use the default".
        if (static_cast<int>(sizes_.size()) <= index) sizes_.resize(index + 1);
        sizes_[index] = size;
    }

  protected:
    QSize tabSizeHint(int index) const override {
        if (index < static_cast<int>(sizes_.size()) && sizes_[index].isValid()) {
            return sizes_[index];
        }
        return QTabBar::tabSizeHint(index);
    }
    // The minimum equals the fixed size, so headings never shrink below it.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  private:
    std::vector<QSize> sizes_;
};

}  // namespace

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new HeadingBar(this));
    setTabPosition(QTabWidget::North);
    connect(this, &QTabWidget::currentChanged, this, &TabControl::showPage);
}

QWidget* TabControl::addPage(const QString& caption, int headingWidth, int headingHeight) {
    auto* sheet = new QWidget(this);
    sheet->setGeometry(rect());
    sheets_.push_back(sheet);
    // Sheets and tabs are appended in step, so this index matches the tab that addTab creates
    // next.
    const int index = static_cast<int>(sheets_.size()) - 1;
    static_cast<HeadingBar*>(tabBar())->setHeadingSize(index, QSize(headingWidth, headingHeight));
    // The stacked page itself stays empty; the sheet carries the controls.
    addTab(new QWidget, caption);
    tabBar()->raise();
    // This hides the new sheet unless it is current; the first page added becomes current and
    // stays shown.
    showPage(currentIndex());
    return sheet;
}

QWidget* TabControl::page(int index) const {
    if (index < 0 || index >= pageCount()) return nullptr;
    return sheets_[static_cast<std::size_t>(index)];
}

void TabControl::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    fitPages();
}

void TabControl::fitPages() {
    for (QWidget* sheet : sheets_) sheet->setGeometry(rect());
    tabBar()->raise();
}

void TabControl::showPage(int index) {
    // Only the sheet at index is visible; -1 (no current tab) hides them all.
    for (int i = 0; i < pageCount(); ++i)
        sheets_[static_cast<std::size_t>(i)]->setVisible(i == index);
}

}  // namespace ui
