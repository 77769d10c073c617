/*
 * Implements a modal dialog that captures one keystroke and names it through a KeyNamer supplied
 * by the caller. event() hands Tab and Backtab to keyPressEvent before focus handling can take
 * them. keyPressEvent rejects on Escape, ignores bare modifiers and auto-repeats, and accepts with
 * the namer's text. When the namer returns empty, it shows a message in state_ and keeps waiting.
 * keyText_ is set only just before accept().
 */
#include "ui/key_capture_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

}  // namespace

KeyCaptureDialog::KeyCaptureDialog(QWidget* parent, const QString& prompt, KeyNamer namer)
    : QDialog(parent), namer_(std::move(namer)), state_(new QLabel(this)) {
    setObjectName("快捷键对话框");
    setWindowTitle("设置快捷键");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* ask = new QLabel(prompt, this);
    ask->setWordWrap(true);
    layout->addWidget(ask);
    layout->addWidget(state_);
    layout->addWidget(new QLabel("按 Esc 取消。", this));
    setFocusPolicy(Qt::StrongFocus);
}

bool KeyCaptureDialog::event(QEvent* event) {
    // Tab and Backtab would move the focus instead of reaching keyPressEvent.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::event(event);
}

void KeyCaptureDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // A press of Ctrl or Shift alone would otherwise reach the namer before the real key arrives.
    // Skipping auto-repeat keeps a held key from being named again.
    if (isModifierKey(event->key()) || event->isAutoRepeat()) return;
    const QString text = namer_(*event);
    // The dialog stays open, so the user can simply press another key.
    if (text.isEmpty()) {
        state_->setText("这个键不能用作快捷键，请换一个。");
        return;
    }
    keyText_ = text;
    accept();
}

}  // namespace ui
