// The choice of the shortcuts portal in a Wayland session without readable input devices, on a
// private session bus that knows the portal but cannot start it: the portal is chosen without
// waiting for it, and its refusal turns the keys off (there is no X display to fall back on) and
// is passed on, for the window's notice.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <string>
#include <thread>

#include "hotkeys/portal_key_source.h"
#include "hotkeys/source_choice.h"
#include "hotkeys/virtual_keys.h"
#include "tests/support/temporary_directory.h"

namespace hotkeys {
namespace {

// Ends the bus daemon at the end of the test, whatever happens.
struct BusDaemon {
    int pid = 0;
    ~BusDaemon() {
        if (pid > 0) kill(pid, SIGTERM);
    }
};

TEST(PortalChoice, WaylandWithoutDevicesTakesThePortalTheBusKnows) {
    testsupport::TemporaryDirectory dir;
    mkdir(dir.file("services").c_str(), 0700);
    mkdir(dir.file("input").c_str(), 0700);
    testsupport::writeFile(
        dir.file("services/portal.service"),
        "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n");
    testsupport::writeFile(
        dir.file("bus.conf"),
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
            dir.file("bus") + "</listen><auth>EXTERNAL</auth><servicedir>" + dir.file("services") +
            "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
            "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
            "</busconfig>\n");
    const std::string command =
        "dbus-daemon --fork --print-pid=1 --config-file=" + dir.file("bus.conf");
    FILE* started = popen(command.c_str(), "r");
    ASSERT_NE(started, nullptr);
    BusDaemon bus;
    const bool read = fscanf(started, "%d", &bus.pid) == 1;
    pclose(started);
    ASSERT_TRUE(read && bus.pid > 0) << "dbus-daemon did not start";

    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("bus")).c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    unsetenv("DISPLAY");
    unsetenv(kKeySourceVariable);
    bool waylandWithoutDevices = true;
    const auto before = std::chrono::steady_clock::now();
    int refusals = 0;
    auto source =
        chooseKeyStateSource(dir.file("input"), &waylandWithoutDevices, [&] { ++refusals; });
    const auto took = std::chrono::steady_clock::now() - before;
    auto* portal = dynamic_cast<PortalKeySource*>(source.get());
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(waylandWithoutDevices);
    // Nothing waits for the portal: the bus daemon alone was asked.
    EXPECT_EQ(portal->state(), PortalKeySource::State::kIdle);
    std::printf("choice took %.1f ms\n", std::chrono::duration<double, std::milli>(took).count());

    testing::internal::CaptureStderr();
    portal->watchKeys({{vk::kF1, "笑声"}});
    EXPECT_EQ(portal->state(), PortalKeySource::State::kOpening);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (portal->state() == PortalKeySource::State::kOpening &&
           std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(portal->state(), PortalKeySource::State::kRefused);
    // The window is told then, as it is told at start where there is no portal.
    EXPECT_EQ(refusals, 1);
    EXPECT_NE(said.find("Hotkeys are off: the shortcuts portal refused a session"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace hotkeys
