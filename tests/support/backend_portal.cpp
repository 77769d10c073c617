/*
 * Brings up a private session bus, the test shortcuts backend and the xdg-desktop-portal frontend,
 * all sharing one environment that the constructor builds over a temporary directory. The
 * constructor runs its steps in order and stops at the first failure, leaving the reason in
 * problem_. The bus address kept in bus_ is what every later dbus-send call targets. The marker
 * variable, set to the directory's path, is how the destructor finds every process started under
 * this instance. Press, Release and Bound reach the backend's /control object through dbus-send.
 */
#include "tests/support/backend_portal.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/shell.h"

namespace testsupport {

namespace {

// Its value is this instance's temporary directory path, which makes the entry distinct per
// instance, so the destructor matches this portal's processes.
constexpr char kMarkerName[] = "SB_BACKEND_PORTAL";
// The desktop's name, as XDG_CURRENT_DESKTOP gives it and the .portal file's UseIn takes it.
constexpr char kDesktop[] = "sbwtest";
constexpr char kBackendName[] = "org.freedesktop.impl.portal.desktop.sbwtest";

// Wraps text in single quotes for the shell and writes each embedded quote as '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The number in the backend's answer to Press or Release, or -1 for no answer.
int sessionsFired(const std::string& answer) {
    std::smatch found;
    // Takes the first int32 value in dbus-send's printed reply; an error reply carries none, so
    // the result is -1.
    return std::regex_search(answer, found, std::regex("int32 (\\d+)")) ? std::stoi(found[1]) : -1;
}

}  // namespace

BackendPortal::BackendPortal() {
    // Each folder that the environment below points at is created first, readable only by the user
    // (0700).
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "portals"})
        mkdir(dir_.file(sub).c_str(), 0700);
    // The frontend reads this file from XDG_DESKTOP_PORTAL_DIR and picks this backend for
    // GlobalShortcuts because UseIn matches XDG_CURRENT_DESKTOP.
    writeFile(dir_.file("portals/sbwtest.portal"),
              std::string("[portal]\nDBusName=") + kBackendName +
                  "\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=" + kDesktop +
                  "\n");
    // The bus listens on a socket file inside the temporary directory, so each instance has a bus
    // of its own.
    bus_ = "unix:path=" + dir_.file("bus");
    const std::map<std::string, std::string> env = {
        {kMarkerName, dir_.path},
        {"HOME", dir_.file("home")},
        {"XDG_CONFIG_HOME", dir_.file("config")},
        {"XDG_DATA_HOME", dir_.file("data")},
        {"XDG_CACHE_HOME", dir_.file("cache")},
        {"XDG_RUNTIME_DIR", dir_.file("runtime")},
        {"XDG_DESKTOP_PORTAL_DIR", dir_.file("portals")},
        {"XDG_CURRENT_DESKTOP", kDesktop},
        {"DBUS_SESSION_BUS_ADDRESS", bus_},
    };
    // Each variable becomes one shell-quoted NAME=value argument to env, which prefixes the
    // dbus-daemon command.
    std::string words;
    for (const auto& [name, value] : env) words += " " + quoted(name + "=" + value);
    // Forked by itself: the services it starts inherit this environment.
    const std::string started = shellOutput(
        "env" + words + " dbus-daemon --session --fork --print-pid=1 --address=" + quoted(bus_) +
        " 2>" + quoted(dir_.file("bus.log")));
    // With --print-pid=1 the daemon prints its pid, so empty output counts as failure and the
    // bus's stderr log becomes the reason.
    if (started.empty()) {
        problem_ = "dbus-daemon did not start: " + readFile(dir_.file("bus.log"));
        return;
    }
    const std::string backend =
        buildDir() + "/tests/support/shortcuts_backend/sb_shortcuts_backend";
    // The backend gets the same environment, marker included, so the destructor finds it too; its
    // output goes to backend.log, which backendLog reads.
    if (spawnProcess({backend, kBackendName}, env, dir_.file("backend.log")) < 0) {
        problem_ = "cannot start " + backend;
        return;
    }
    // Both names belong to the one backend program; the frontend is started only after both appear
    // on the bus.
    if (!waitForName(kBackendName) || !waitForName("org.kde.StatusNotifierWatcher")) {
        problem_ = "the test backend did not take its name on the bus: " + backendLog();
        return;
    }
    if (spawnProcess({"/usr/libexec/xdg-desktop-portal", "-r"}, env, dir_.file("portal.log")) < 0) {
        problem_ = "cannot start /usr/libexec/xdg-desktop-portal";
        return;
    }
    // A failure here leaves problem_ set, so ok() is false even though every process is running;
    // the destructor still ends them.
    if (!waitForName("org.freedesktop.portal.Desktop"))
        problem_ = "xdg-desktop-portal did not take its name on the bus: " + log();
}

BackendPortal::~BackendPortal() {
    // Runs whether or not construction succeeded, and reaches every process carrying the marker
    // entry, including services the bus started detached.
    endProcessesWithEnvironment(std::string(kMarkerName) + "=" + dir_.path);
    // Our own children, ended above, are reaped here.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool BackendPortal::waitForName(const std::string& name) {
    // Polls NameHasOwner every 50 ms until the reply holds true or 15 s pass; a dbus-send error
    // counts only as not yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        const std::string answer =
            shellOutput("dbus-send --bus=" + quoted(bus_) +
                        " --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                        "org.freedesktop.DBus.NameHasOwner string:" +
                        name + " 2>&1");
        if (answer.find("boolean true") != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string BackendPortal::control(const std::string& method, const std::string& argument) {
    // The argument is sent as a shell-quoted D-Bus string; an empty argument calls the method with
    // none, as Bound does.
    return shellOutput("dbus-send --bus=" + quoted(bus_) + " --print-reply --dest=" + kBackendName +
                       " /control org.soundboard.test.Shortcuts." + method +
                       (argument.empty() ? "" : " string:" + quoted(argument)) + " 2>&1");
}

int BackendPortal::press(const std::string& shortcutId) {
    return sessionsFired(control("Press", shortcutId));
}

int BackendPortal::release(const std::string& shortcutId) {
    return sessionsFired(control("Release", shortcutId));
}

std::string BackendPortal::bound() { return control("Bound", ""); }

// Only the bus and the desktop name are given; a client started with spawnProcess keeps the rest
// of the current environment.
std::map<std::string, std::string> BackendPortal::clientEnvironment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", bus_}, {"XDG_CURRENT_DESKTOP", kDesktop}};
}

std::string BackendPortal::backendLog() const { return readFile(dir_.file("backend.log")); }

// The frontend's output comes first, then the bus's.
std::string BackendPortal::log() const {
    return readFile(dir_.file("portal.log")) + readFile(dir_.file("bus.log"));
}

}  // namespace testsupport
