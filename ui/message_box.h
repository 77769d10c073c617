#pragma once
// The modal error box, and the type of what shows one, so that a test can hand in its own.

#include <QString>
#include <functional>

namespace ui {

// Shows an error with `title` and `text` and returns once it has been dealt with.
using ErrorBox = std::function<void(const QString& title, const QString& text)>;

// A critical message box with an OK button; waits until it is closed.
void showCriticalBox(const QString& title, const QString& text);

}  // namespace ui
