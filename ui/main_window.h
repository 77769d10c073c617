#pragma once
// The one window of the program, built complete from the layout tables before it is shown.
// The program reaches its controls through controls(); each also keeps its layout name as its
// object name (按钮54, 图片框7, 滑块条1, 组合框1, 选择夹1, 时钟1 …).

#include <QWidget>
#include <functional>

#include "ui/controls.h"

namespace ui {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();
    ~MainWindow() override;

    // The controls, typed, as built from the layout table.
    const Controls& controls() const { return controls_; }

    // The control (widget, or the timer 时钟1) with this layout name, or nullptr.
    template <typename T = QWidget>
    T* control(const char* name) const {
        return findChild<T*>(QString::fromUtf8(name));
    }

    // The close-query handler; it gives no answer, so the close always goes ahead.
    void setCloseQueryHandler(std::function<void()> handler);

  signals:
    // The mouse moved over the window's own client area, not over any child control.
    void backgroundMouseMoved();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    Controls controls_;
    std::function<void()> closeQuery_;
};

}  // namespace ui
