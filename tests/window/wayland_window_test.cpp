// The real program as a native Wayland client of a headless weston, against the same program on
// the test's X server (Xvfb): the same client area, pixel for pixel, and nothing on stderr but
// the program's own lines. Hidden and shown again by remote commands and by a second start, it
// comes and goes without a warning (Wayland lets no client place itself or take the focus). Its
// tray icon is a StatusNotifierItem on the session bus where the
// desktop hosts them, and nothing (no warning either) where it does not.
//
// Qt draws the window's frame itself on weston, and weston's shell places the window where it
// likes, so the client area is found in weston's screenshot by its content (the Xvfb run's
// client area), not at an assumed offset. Both runs are told of a Wayland session without
// readable input devices and without a shortcuts portal, so both show the same notice on 标签1.
//
// Two areas differ by design and are left out of the comparison, as each run shows them at a
// different moment: 外形框1 (114, 462, 212 × 24), where 时钟1 moves the contact banner's label
// up and down, and 图片框8 (328, 415, 61 × 16), the animated badge. Everything else matches
// exactly: the same fonts through the same fontconfig, the same raster paint engine into the
// backing store (X11 image or Wayland shm buffer), the same skin; the pointer is kept off the
// window on X so no control is drawn hot.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/backend_portal.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/shell.h"
#include "tests/support/weston.h"
#include "tests/support/x11_client.h"
#include "ui/layout.h"

// Xlib last: its macros clash with Qt's and gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

const char kTitle[] = "YY主持";
// 外形框1, where the banner's label moves, and 图片框8, the animated badge.
const QRect kBannerFrame(114, 462, 212, 24);
const QRect kBadge(328, 415, 61, 16);
// How long the window has to settle (first paints, the device list) before it is compared.
constexpr auto kSettle = 1500ms;

// The environment both runs share: a Wayland session (WAYLAND_DISPLAY) without readable input
// devices and without a session bus, so the key source choice comes out the same way.
std::map<std::string, std::string> commonEnvironment() {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
}

// The client area of an X window, read back from the X server.
QImage grabClientArea(testsupport::X11Client& x, unsigned long window) {
    int ox = 0, oy = 0;
    if (!x.clientOrigin(window, ox, oy)) return {};
    XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), ox, oy, ui::kClientWidth,
                              ui::kClientHeight, AllPlanes, ZPixmap);
    if (!image) return {};
    QImage out(ui::kClientWidth, ui::kClientHeight, QImage::Format_RGB32);
    for (int y = 0; y < ui::kClientHeight; ++y)
        for (int x0 = 0; x0 < ui::kClientWidth; ++x0)
            out.setPixel(x0, y, static_cast<QRgb>(XGetPixel(image, x0, y)) | 0xff000000u);
    XDestroyImage(image);
    return out;
}

bool compared(QPoint p) { return !kBannerFrame.contains(p) && !kBadge.contains(p); }

// Where `client` lies in `screen`: the one offset at which every compared pixel of a sparse
// grid over the client area matches. Nothing when there is none.
std::optional<QPoint> locate(const QImage& screen, const QImage& client) {
    std::vector<QPoint> probes;
    for (int y = 1; y < client.height(); y += 9)
        for (int x = 2; x < client.width(); x += 7)
            if (compared({x, y})) probes.push_back({x, y});
    std::optional<QPoint> found;
    for (int oy = 0; oy + client.height() <= screen.height(); ++oy) {
        for (int ox = 0; ox + client.width() <= screen.width(); ++ox) {
            bool all = true;
            for (const QPoint& p : probes) {
                if (screen.pixel(ox + p.x(), oy + p.y()) != client.pixel(p)) {
                    all = false;
                    break;
                }
            }
            if (!all) continue;
            if (found) return std::nullopt;  // twice: not a telling match
            found = QPoint(ox, oy);
        }
    }
    return found;
}

// The compared pixels that differ between the client area at `at` in `screen` and `client`,
// listed as "x,y" for the first few.
int differences(const QImage& screen, QPoint at, const QImage& client, std::string* first) {
    int count = 0;
    std::ostringstream listed;
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            if (!compared({x, y})) continue;
            const QRgb a = screen.pixel(at + QPoint(x, y)) | 0xff000000u;
            const QRgb b = client.pixel(x, y) | 0xff000000u;
            if (a == b) continue;
            if (++count <= 20)
                listed << " " << x << "," << y << std::hex << " " << a << "/" << b << std::dec;
        }
    }
    if (first) *first = listed.str();
    return count;
}

// Lines of the program's stderr that the program did not write itself (Qt's warnings and the
// like): its own lines all start with one of its logging categories.
std::string foreignLines(const std::string& text) {
    std::istringstream lines(text);
    std::string foreign;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.rfind("soundboard.", 0) != 0) foreign += line + "\n";
    return foreign;
}

void save(const QImage& image, const std::string& name) {
    image.save(QString::fromStdString(testsupport::buildDir() + "/" + name));
}

class WaylandWindow : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        // The pointer away from the window: where Xvfb starts it, over the slider, the skin
        // draws the slider's handle hot; weston's headless output has no pointer.
        x.moveTo(0, 0);
        // The program on the X server, in a session that says it is Wayland.
        testsupport::ProgramRunner onX;
        auto env = commonEnvironment();
        env["WAYLAND_DISPLAY"] = "sbw-no-compositor";
        env["QT_QPA_PLATFORM"] = "xcb";
        ASSERT_TRUE(onX.start(env));
        const unsigned long window = x.findWindow(kTitle, 15000);
        ASSERT_NE(window, 0u) << onX.stderrText();
        std::this_thread::sleep_for(kSettle);
        reference = grabClientArea(x, window);
        ASSERT_FALSE(reference.isNull());
        save(reference, "wayland_window_x11.png");
    }

    // Waits up to 15 s for the client area to appear in weston's screenshots; its place.
    std::optional<QPoint> waitForClientArea(testsupport::Weston& weston, QImage& shot) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        bool settled = false;
        for (;;) {
            std::string why;
            const std::string file = weston.screenshot(&why);
            if (file.empty()) {
                ADD_FAILURE() << why;
                return std::nullopt;
            }
            shot = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
            if (std::optional<QPoint> at = locate(shot, reference)) {
                // Found once: give it the same time to settle as the X11 run had, then look
                // again.
                if (settled) return at;
                settled = true;
                std::this_thread::sleep_for(kSettle);
                continue;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(200ms);
        }
    }

    testsupport::X11Client x;
    QImage reference;
};

TEST_F(WaylandWindow, NativeClientAreaMatchesX11PixelForPixel) {
    testsupport::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.problem();
    testsupport::ProgramRunner native;
    auto env = commonEnvironment();
    for (const auto& [name, value] : weston.clientEnvironment()) env[name] = value;
    ASSERT_TRUE(native.start(env, {"DISPLAY"}));

    QImage shot;
    const std::optional<QPoint> at = waitForClientArea(weston, shot);
    save(shot, "wayland_window_weston.png");
    ASSERT_TRUE(at) << "the client area never showed on weston (screenshots in the build "
                       "folder)\n"
                    << native.stderrText() << weston.log();
    EXPECT_TRUE(native.running()) << native.stderrText();

    std::string where;
    EXPECT_EQ(differences(shot, *at, reference, &where), 0)
        << "client area at " << at->x() << "," << at->y() << " on weston;" << where;
    EXPECT_NE(native.stderrText().find("Hotkeys are off"), std::string::npos)
        << native.stderrText();
    EXPECT_EQ(foreignLines(native.stderrText()), "");
}

TEST_F(WaylandWindow, HiddenAndShownAgainWithoutWarnings) {
    testsupport::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.problem();
    testsupport::TemporaryDirectory runtime;  // shared with the remote commands
    chmod(runtime.path.c_str(), 0700);
    testsupport::ProgramRunner native;
    auto env = commonEnvironment();
    for (const auto& [name, value] : weston.clientEnvironment()) env[name] = value;
    env["XDG_RUNTIME_DIR"] = runtime.path;
    ASSERT_TRUE(native.start(env, {"DISPLAY"}));
    QImage shot;
    ASSERT_TRUE(waitForClientArea(weston, shot)) << native.stderrText() << weston.log();

    // Whether the client area is on weston's output, waited for up to 5 s.
    const auto shownBecomes = [&](bool shown) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            std::string why;
            const std::string file = weston.screenshot(&why);
            if (file.empty()) return false;
            const QImage now =
                QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
            if (locate(now, reference).has_value() == shown) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(100ms);
        }
    };
    // A later start of the program with these arguments; its exit status.
    const auto again = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), native.path("soundboard"));
        const pid_t pid =
            testsupport::spawnProcess(arguments, env, native.path("again.txt"), {}, {"DISPLAY"});
        return pid > 0 ? testsupport::finishProcess(pid, 10s) : -1;
    };
    struct Step {
        std::vector<std::string> arguments;
        bool shown;
    };
    const Step steps[] = {
        {{"--toggle-window"}, false},
        {{"--toggle-window"}, true},
        {{"--toggle-window"}, false},
        {{}, true},  // a second start shows the running copy's window
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.arguments.empty() ? "second start" : step.arguments[0]);
        ASSERT_EQ(again(step.arguments), 0) << testsupport::readFile(native.path("again.txt"));
        EXPECT_TRUE(shownBecomes(step.shown)) << (step.shown ? "never shown" : "never hidden");
    }
    EXPECT_TRUE(native.running()) << native.stderrText();
    EXPECT_EQ(foreignLines(native.stderrText()), "");
}

TEST(WaylandTray, IconIsAStatusNotifierItemWithTheTip) {
    testsupport::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.problem();
    // A session bus whose desktop hosts tray items (the test backend's StatusNotifierWatcher).
    testsupport::BackendPortal desktop;
    ASSERT_TRUE(desktop.ok()) << desktop.problem();
    testsupport::ProgramRunner native;
    auto env = desktop.clientEnvironment();
    for (const auto& [name, value] : weston.clientEnvironment()) env[name] = value;
    ASSERT_TRUE(native.start(env, {"DISPLAY"}));

    const std::string registered = "RegisterStatusNotifierItem ";
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::string log;
    while ((log = desktop.backendLog()).find(registered) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no tray item registered\n"
                                                              << log << native.stderrText();
        std::this_thread::sleep_for(50ms);
    }
    const auto at = log.find(registered) + registered.size();
    const std::string service = log.substr(at, log.find('\n', at) - at);
    // Qt names the item by its connection's unique name.
    ASSERT_FALSE(service.empty()) << log;

    const auto property = [&](const char* name) {
        return testsupport::shellOutput("dbus-send --bus='" + desktop.busAddress() +
                                        "' --print-reply --dest=" + service +
                                        " /StatusNotifierItem org.freedesktop.DBus.Properties.Get "
                                        "string:org.kde.StatusNotifierItem string:" +
                                        name + " 2>&1");
    };
    EXPECT_NE(property("ToolTip").find("Zorvan音效大师，按F10键打开/关闭"), std::string::npos)
        << property("ToolTip");
    // The icon itself: its pixels go along as (width, height, ARGB bytes).
    const std::string icon = property("IconPixmap");
    EXPECT_NE(icon.find("array of bytes"), std::string::npos) << icon;
    EXPECT_EQ(foreignLines(native.stderrText()), "");
}

}  // namespace
