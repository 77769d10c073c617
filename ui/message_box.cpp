#include "ui/message_box.h"

namespace ui {

QMessageBox::StandardButton MessageBox::nextAnswer_ = QMessageBox::NoButton;

QMessageBox::StandardButton MessageBox::critical(const QString& title, const QString& text) {
    if (nextAnswer_ != QMessageBox::NoButton) {
        const QMessageBox::StandardButton answer = nextAnswer_;
        nextAnswer_ = QMessageBox::NoButton;
        return answer;
    }
    return QMessageBox::critical(nullptr, title, text);
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button) { nextAnswer_ = button; }

}  // namespace ui
