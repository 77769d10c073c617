#pragma once
// Modal message boxes go through here, so that a test can answer one instead of a person.

#include <QMessageBox>
#include <QString>

namespace ui {

class MessageBox {
  public:
    // A critical message with an OK button; waits until it is closed. With an answer set by
    // setNextAnswer, nothing is shown and that answer comes back at once.
    static QMessageBox::StandardButton critical(const QString& title, const QString& text);

    // Tests: the next box is answered with `button` without being shown.
    static void setNextAnswer(QMessageBox::StandardButton button);

  private:
    static QMessageBox::StandardButton nextAnswer_;
};

}  // namespace ui
