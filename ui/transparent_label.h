#pragma once
// A label without a background of its own: what lies beneath shows through around its text.

#include <QLabel>

namespace ui {

class TransparentLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TransparentLabel(QWidget* parent = nullptr);

  signals:
    void leftButtonPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace ui
