#pragma once
// A frame that clips its children to its own area: the window of the moving contact banner.

#include <QFrame>

namespace ui {

class ClipFrame : public QFrame {
    Q_OBJECT
  public:
    explicit ClipFrame(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
