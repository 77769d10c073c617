#pragma once
// The web and chat links: 超级按钮2 and 超级按钮3 open the two web pages, a left-button press on
// 透明标签5 or 图片框8 opens the chat link held as the text of the hidden 透明标签4.

#include <QString>
#include <QStringList>

namespace ui {

class MainWindow;

// Opens addresses, in the order given. The default hands each to xdg-open.
using AddressOpener = void (*)(const QStringList& addresses);

// Runs xdg-open with each address as its only argument, never through a shell, one after
// another: the next starts once the one before has returned (xdg-open returns when it has handed
// its address to the desktop), whatever became of it, so the desktop gets them in order. Returns
// at once; nothing waits on the GUI thread.
void openWithXdgOpen(const QStringList& addresses);

// Binds the four controls to their handlers, which open addresses through `opener` (tests
// record through their own).
void installLinks(MainWindow& window, AddressOpener opener = openWithXdgOpen);

}  // namespace ui
