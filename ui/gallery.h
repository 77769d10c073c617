#pragma once
// The hover-magnify gallery of the fifth page: moving the mouse over one of 图片框7, 9, 10, 11
// and 12 brings it to the front and enlarges it, and sets the other four back to rest; moving it
// over the window's bare background sets 图片框12 alone back to rest.

namespace ui {

class MainWindow;

// Binds the five pictures' mouse moves and the window's background mouse move to their
// handlers.
void installGallery(MainWindow& window);

}  // namespace ui
