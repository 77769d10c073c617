#pragma once
// A picture box: shows a PNG, JPEG or (animated) GIF stretched to fill the whole box,
// aspect ignored, with no border. Its picture property gives back exactly the bytes it was
// given.

#include <QByteArray>
#include <QWidget>

#include "resources/store.h"

namespace ui {

class PictureBox : public QWidget {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // Sets the picture from image file bytes; an empty array clears it. Blocks from the
    // resource store are wrapped, not copied.
    void setPicture(const QByteArray& bytes);
    void setPicture(resources::Bytes bytes);
    // A copy of the bytes last set, owned by the caller.
    QByteArray picture() const;

  signals:
    void mouseMoved();
    void leftButtonPressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // Starts decoding a still picture on a worker, unless that is done or under way.
    void decodeAhead();

    struct Private;
    Private* d;
};

}  // namespace ui
