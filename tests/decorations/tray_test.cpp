// The tray icon end to end on the private desktop (Xvfb, twm, trayer): clicks on the icon
// through xdotool, the window's state read back from the X server.
#include "ui/tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>
#include <utility>

#include "ui/main_window.h"

// Xlib last: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The bound on every wait for the X server, the window manager or the tray host.
constexpr int kTimeoutMs = 10000;
// ICCCM WM_STATE values: withdrawn, normal and iconic.
constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;

// A connection of the test's own to the X server, for reading what the server holds.
class XServer {
  public:
    // nullptr opens the display named by DISPLAY, on a connection separate from Qt's; ok() is
    // false when that fails.
    XServer() : display_(XOpenDisplay(nullptr)) {}
    ~XServer() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    bool exists(Window window) {
        XSync(display_, False);
        // A window that is gone makes the server answer with an error; it is swallowed here and
        // XGetWindowAttributes returns 0.
        ignoreErrors(true);
        XWindowAttributes attributes;
        const bool found = XGetWindowAttributes(display_, window, &attributes) != 0;
        ignoreErrors(false);
        return found;
    }

    bool viewable(Window window) {
        XSync(display_, False);
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    // The ICCCM state the window manager gives the window; -1 while it has given none.
    long wmState(Window window) { return cardinal(window, "WM_STATE", "WM_STATE"); }

    // The process that declares itself the window's owner; SetUp uses it to recognise this
    // process's icon in the tray.
    long pid(Window window) { return cardinal(window, "_NET_WM_PID", "CARDINAL"); }

    QPoint origin(Window window) {
        XSync(display_, False);
        int x = 0, y = 0;
        Window child;
        // The position of the window's top-left corner in root coordinates.
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // The innermost window at a point of the screen.
    Window windowAt(QPoint point) {
        XSync(display_, False);
        Window current = DefaultRootWindow(display_), child = 0;
        int x = point.x(), y = point.y();
        for (;;) {
            int childX, childY;
            // Always translates from the root, so x and y stay screen coordinates; child is the
            // child of current under the point, and 0 ends the descent.
            if (!XTranslateCoordinates(display_, DefaultRootWindow(display_), current, x, y,
                                       &childX, &childY, &child) ||
                !child) {
                return current;
            }
            current = child;
        }
    }

  private:
    // Reads the first 32-bit item of the property, which Xlib hands back as a long. -1 stays when
    // the property is missing, of another type or format, or the window is gone.
    long cardinal(Window window, const char* property, const char* type) {
        XSync(display_, False);
        Atom actualType;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        long value = -1;
        ignoreErrors(true);
        if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1,
                               False, XInternAtom(display_, type, False), &actualType, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && format == 32) {
            value = *reinterpret_cast<long*>(data);
        }
        ignoreErrors(false);
        // data is freed whether or not the value was used.
        if (data) XFree(data);
        return value;
    }

    void ignoreErrors(bool ignore) {
        // Syncing first delivers every error from earlier requests to the handler that was in
        // force when they were made, before the handler changes.
        XSync(display_, False);
        // Static so that the handler saved by ignoreErrors(true) is there for ignoreErrors(false);
        // calls must come in that pair.
        static int (*previous)(Display*, XErrorEvent*) = nullptr;
        if (ignore) {
            previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        } else {
            XSetErrorHandler(previous);
        }
    }

    Display* display_;
};

void xdotool(const QStringList& arguments) {
    // Runs xdotool to completion; a failure to start or a non-zero exit fails the test.
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

class TrayIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server at DISPLAY";
        ASSERT_TRUE(QTest::qWaitFor(QSystemTrayIcon::isSystemTrayAvailable, kTimeoutMs))
            << "no tray host on the display";
        window = std::make_unique<ui::MainWindow>();
        ui::installTrayIcon(*window);
        window->show();
        id = static_cast<Window>(window->winId());
        // The window counts as taken once the window manager has set NormalState and the window is
        // mapped.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return x.wmState(id) == kNormal && x.viewable(id); }, kTimeoutMs))
            << "the window manager did not take the window";
        icon = window->findChild<QSystemTrayIcon*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_EQ(icon->contextMenu(), nullptr);
        EXPECT_EQ(icon->toolTip(), QString::fromUtf8("Zorvan音效大师，按F10键打开/关闭"));
        EXPECT_EQ(icon->icon().availableSizes(), QList<QSize>({QSize(64, 64)}));
        // Docked when the tray shows this process's icon window where Qt says the icon is.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect area = icon->geometry();
                // Docked means the innermost X window under the icon's centre carries this
                // process's id.
                return !area.isEmpty() && x.pid(x.windowAt(area.center())) == getpid();
            },
            kTimeoutMs))
            << "the icon did not dock in the tray";
        // Where the window manager has put the window, once it stays there.
        origin = x.origin(id);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Samples the origin every 100 ms; std::exchange stores the new one and returns
                // the old, so the wait ends when two samples in a row agree.
                QTest::qWait(100);
                const QPoint now = x.origin(id);
                return std::exchange(origin, now) == now;
            },
            kTimeoutMs));
    }

    void click(int button = 1, int times = 1) {
        const QPoint centre = icon->geometry().center();
        // X buttons: 1 is the left, 3 the right; repeated clicks come 80 ms apart.
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click",
                 "--repeat", QString::number(times), "--delay", "80", QString::number(button)});
    }

    bool shown() { return x.viewable(id) && x.wmState(id) == kNormal && window->isVisible(); }
    bool hidden() { return !x.viewable(id) && x.wmState(id) == kWithdrawn && !window->isVisible(); }
    // Once the state is reached, waits a little longer: a surplus toggle would show.
    bool settles(bool visible) {
        auto reached = [&] { return visible ? shown() : hidden(); };
        if (!QTest::qWaitFor(reached, kTimeoutMs)) return false;
        // A second toggle arriving late would undo the state during this pause.
        QTest::qWait(500);
        return reached();
    }

    XServer x;
    std::unique_ptr<ui::MainWindow> window;
    QSystemTrayIcon* icon = nullptr;
    Window id = 0;
    QPoint origin;
};

TEST_F(TrayIcon, ClickHidesAndAnotherShowsWhereItWas) {
    click();
    ASSERT_TRUE(settles(false));
    click();
    ASSERT_TRUE(settles(true));
    // The window comes back where the window manager first placed it.
    EXPECT_EQ(x.origin(id), origin);
}

TEST_F(TrayIcon, DoubleClickLeavesTheOppositeState) {
    // Two clicks 80 ms apart end hidden, so together they toggle once.
    click(1, 2);
    ASSERT_TRUE(settles(false));
    click(1, 2);
    ASSERT_TRUE(settles(true));
    EXPECT_EQ(x.origin(id), origin);
}

TEST_F(TrayIcon, RightClickTogglesWithoutAMenu) {
    click(3);
    ASSERT_TRUE(settles(false));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    click(3);
    ASSERT_TRUE(settles(true));
}

TEST_F(TrayIcon, MinimizedWindowComesBackMinimized) {
    // Minimized through the window manager, not through Qt.
    xdotool({"windowminimize", QString::number(id)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.wmState(id) == kIconic && window->isMinimized(); },
                                kTimeoutMs));
    // Minimized still counts as visible: the first click hides it.
    click();
    ASSERT_TRUE(settles(false));
    click();
    // Shown again, it returns iconic: not viewable on the server while Qt reports it visible and
    // minimized.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.wmState(id) == kIconic && window->isVisible(); },
                                kTimeoutMs));
    QTest::qWait(500);
    EXPECT_EQ(x.wmState(id), kIconic);
    EXPECT_FALSE(x.viewable(id));
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(TrayIcon, HiddenButtonRunsTheSameToggle) {
    auto* button = window->control<QAbstractButton>("按钮91");
    ASSERT_NE(button, nullptr);
    // The button is hidden, so only a programmatic click reaches it.
    EXPECT_TRUE(button->isHidden());
    button->click();
    ASSERT_TRUE(settles(false));
    button->click();
    ASSERT_TRUE(settles(true));
}

TEST_F(TrayIcon, IconGoesWithTheWindow) {
    const Window iconWindow = x.windowAt(icon->geometry().center());
    ASSERT_TRUE(x.exists(iconWindow));
    // Destroying the main window must take the icon's X window off the server.
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.exists(iconWindow); }, kTimeoutMs));
}

}  // namespace
