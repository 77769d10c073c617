#pragma once
// The modal message boxes, and the type of what shows one, so that a test can hand in its own.
// The question and warning boxes have a test seam of their own: setNextAnswer makes the next
// box answer at once, without showing.

#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Shows an error with `title` and `text` and returns once it has been dealt with.
using ErrorBox = std::function<void(const QString& title, const QString& text)>;

// A critical message box with an OK button; waits until it is closed.
void showCriticalBox(const QString& title, const QString& text);

enum class Answer { kYes, kNo };

// A question with Yes and No buttons, No the default (Return) and the answer of Escape; true
// for Yes. Waits until it is answered.
bool askYesNo(QWidget* parent, const QString& title, const QString& text);

// A warning with an OK button; waits until it is closed.
void showWarningBox(QWidget* parent, const QString& title, const QString& text);

// Tests: the next box (a question or a warning) is not shown; a question gets `answer`. Each
// call covers one box.
void setNextAnswer(Answer answer);
// The title and text of the last box that was asked or shown, for tests.
QString lastBoxText();

}  // namespace ui
