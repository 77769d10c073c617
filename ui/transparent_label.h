#pragma once
// A label without a background of its own: what lies beneath shows through around its text.
// Plain text is laid out once and kept as a transparent image: the contact banner moves its
// label every 50 ms, and laying its text out again for each step cost a third of the idle
// program's painting.

#include <QImage>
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
    void paintEvent(QPaintEvent* event) override;

  private:
    // Everything the label's own painting of plain text depends on.
    struct TextLook {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QSize size;
        qreal pixelRatio = 0;
        QFont font;
        QPalette palette;
        QPalette::ColorRole role = QPalette::NoRole;
        const QStyle* style = nullptr;
        bool enabled = false;
        Qt::Alignment alignment;
        bool wordWrap = false;
        int indent = 0;
        int margin = 0;
        QMargins contents;
        bool operator==(const TextLook&) const = default;
    };
    bool paintsPlainText() const;
    TextLook currentLook() const;
    void cacheText();

    TextLook cachedLook_;
    QImage cachedText_;
    bool renderingCache_ = false;
    bool cacheQueued_ = false;
};

}  // namespace ui
