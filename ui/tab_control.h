#pragma once
// The tab control 选择夹1. Its controls are placed in the tab control's own coordinates, header
// row included: each page is a transparent sheet as large as the whole tab control, shown
// while its tab is current. The tab bar stays above the sheets.

#include <QTabWidget>
#include <vector>

namespace ui {

class TabControl : public QTabWidget {
    Q_OBJECT
  public:
    explicit TabControl(QWidget* parent = nullptr);

    // Adds a page with this caption and heading width; returns the sheet its controls go on.
    QWidget* addPage(const QString& caption, int headingWidth, int headingHeight);
    // The sheet of page `index`, or nullptr.
    QWidget* page(int index) const;
    int pageCount() const { return static_cast<int>(sheets_.size()); }
    // Makes every page as large as the tab control again. Resize events reach a hidden
    // widget only when it is shown, so the builder calls this after placing the control.
    void fitPages();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showPage(int index);

    std::vector<QWidget*> sheets_;
};

}  // namespace ui
