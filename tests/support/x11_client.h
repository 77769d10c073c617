#pragma once
// A small X client for end-to-end tests: finds the program's windows, clicks and types
// through XTest, asks a window to close the way a window manager does.

#include <string>

typedef struct _XDisplay Display;

namespace testsupport {

class X11Client {
  public:
    X11Client();  // opens $DISPLAY; ok() tells whether that worked
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // The first viewable top-level window whose name contains `name`, waiting up to
    // timeoutMs; 0 if none.
    unsigned long findWindow(const std::string& name, int timeoutMs = 5000) const;
    // Whether the window is mapped (viewable) now.
    bool isViewable(unsigned long window) const;
    // Top-left corner of the window's client area on the root window.
    bool clientOrigin(unsigned long window, int& x, int& y) const;

    void moveTo(int x, int y);
    void click(int x, int y, int button = 1);
    void mouseDown(int button = 1);
    void mouseUp(int button = 1);
    // keysym name as in X11 (e.g. "F9", "Control_L", "Home").
    void keyDown(const char* keysym);
    void keyUp(const char* keysym);
    void key(const char* keysym);
    void sync();

    // Whether a combo box's list is dropped: a viewable override-redirect window at least as
    // wide as the box (root coordinates `left`, `width`) and `items` rows of 8 px high.
    bool listDropped(int left, int width, int items) const;
    // Chooses row `item` of a combo box's `items` rows as a user does: a click on its face at
    // (faceX, faceY), then on the row in the dropped list. False if the list never dropped or
    // did not close after the click.
    bool chooseComboItem(int faceX, int faceY, int left, int width, int item, int items);

    // Sends WM_DELETE_WINDOW, as a window manager does for the close button.
    void requestClose(unsigned long window);

  private:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The topmost such list; false if none is shown.
    bool droppedList(int left, int width, int items, Area& found) const;

    Display* display_ = nullptr;
};

}  // namespace testsupport
