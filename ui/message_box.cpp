/*
 * Wraps QMessageBox for critical, question and warning boxes. The question and warning boxes first
 * take one entry from a queue that setNextAnswer fills; an entry means no dialog is shown. Both
 * also record their title and text for lastBoxText, which the critical box never touches.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <deque>

namespace ui {

namespace {

// GUI thread only, like the boxes.
std::deque<Answer> g_nextAnswers;
// Holds the title and text joined by a newline.
QString g_lastBox;

}  // namespace

void showCriticalBox(const QString& title, const QString& text) {
    QMessageBox::critical(nullptr, title, text);
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
    g_lastBox = title + "\n" + text;
    if (!g_nextAnswers.empty()) {
        const Answer answer = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return answer == Answer::kYes;
    }
    // No is the default button; when no answer is queued, this blocks until the user answers.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void showWarningBox(QWidget* parent, const QString& title, const QString& text) {
    g_lastBox = title + "\n" + text;
    if (!g_nextAnswers.empty()) {
        // Any queued answer is used up here, whether it is Yes or No.
        g_nextAnswers.pop_front();
        return;
    }
    QMessageBox::warning(parent, title, text);
}

void setNextAnswer(Answer answer) { g_nextAnswers.push_back(answer); }

QString lastBoxText() { return g_lastBox; }

}  // namespace ui
