#pragma once
// The right-click menu of the ninety clip buttons. Each part of the program that gives a button
// something (an own sound, an own key) adds its entries; a left click still plays, as before.

#include <functional>

class QMenu;

namespace ui {

class MainWindow;

// Adds a part's entries for clip button 按钮<button> to its menu.
using ClipMenuEntries = std::function<void(QMenu& menu, int button)>;

// Adds entries to the menus of the window's clip buttons, below those added before. The first
// call gives the buttons their menu.
void addClipButtonMenuEntries(MainWindow& window, ClipMenuEntries entries);

}  // namespace ui
