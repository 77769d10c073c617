#pragma once
// The web and chat links: 超级按钮2 and 超级按钮3 open the two web pages, a left-button press on
// 透明标签5 or 图片框8 opens the chat link held as the text of the hidden 透明标签4.

#include <QString>

namespace ui {

class MainWindow;

// Opens an address. The default hands it to xdg-open as its one argument.
using AddressOpener = void (*)(const QString& address);

// Starts xdg-open with the address as its only argument, never through a shell, and does not
// wait for it or look at what became of it.
void openWithXdgOpen(const QString& address);

// Binds the four controls to their handlers, which open addresses through `opener` (tests
// record through their own).
void installLinks(MainWindow& window, AddressOpener opener = openWithXdgOpen);

}  // namespace ui
