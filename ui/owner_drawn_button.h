#pragma once
// A button that draws itself: a raised border and a colour scheme of RGB(0,224,128),
// RGB(0,255,0), RGB(255,0,0) and RGB(255,255,255).

#include <QAbstractButton>

namespace ui {

class OwnerDrawnButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit OwnerDrawnButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
