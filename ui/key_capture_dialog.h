#pragma once
// A small modal dialog that takes the next key pressed with its modifiers: a modifier alone
// does not end it, Escape cancels it. What the key is called is the caller's: it is handed each
// key event and names the key, or says it cannot be used.

#include <QDialog>
#include <QString>
#include <functional>

class QKeyEvent;
class QLabel;

namespace ui {

class KeyCaptureDialog : public QDialog {
    Q_OBJECT
  public:
    // The key's text ("Ctrl+Shift+F5"), or empty for a key that cannot be used (the dialog
    // then says so and waits for another).
    using KeyNamer = std::function<QString(const QKeyEvent& event)>;

    // `prompt`: what the dialog asks for, above the key.
    KeyCaptureDialog(QWidget* parent, const QString& prompt, KeyNamer namer);

    // The key taken, once accepted.
    const QString& keyText() const { return keyText_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    KeyNamer namer_;
    QLabel* state_;
    QString keyText_;
};

}  // namespace ui
