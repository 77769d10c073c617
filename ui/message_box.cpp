#include "ui/message_box.h"

#include <QMessageBox>

namespace ui {

void showCriticalBox(const QString& title, const QString& text) {
    QMessageBox::critical(nullptr, title, text);
}

}  // namespace ui
