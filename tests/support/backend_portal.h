#pragma once
// The desktop's shortcuts portal with a backend of the test's own, for a session without X or
// KDE (a Wayland compositor alone): a private session bus, the real xdg-desktop-portal frontend,
// and sb_shortcuts_backend as its global-shortcuts implementation, found through a .portal file
// in the folder XDG_DESKTOP_PORTAL_DIR names, for the desktop name in XDG_CURRENT_DESKTOP. The
// test fires shortcuts through the backend. The same program is the desktop's tray host (an
// org.kde.StatusNotifierWatcher), so Qt's tray icons show as StatusNotifierItems. Everything runs
// with a fresh home, configuration and runtime folder of its own, and is stopped again at the end
// (found by a marker in the environment, as the bus starts some services detached from it).

#include <map>
#include <string>

#include "tests/support/temporary_directory.h"

namespace testsupport {

class BackendPortal {
  public:
    // Starts the bus, the backend and the frontend, and waits up to 15 s for each to take its
    // name on the bus.
    BackendPortal();
    ~BackendPortal();
    BackendPortal(const BackendPortal&) = delete;
    BackendPortal& operator=(const BackendPortal&) = delete;

    bool ok() const { return problem_.empty(); }
    // Why it did not start.
    const std::string& problem() const { return problem_; }
    // What a client of this desktop runs with: the bus, and the desktop's name.
    std::map<std::string, std::string> clientEnvironment() const;
    // Fires Activated (press) or Deactivated of the shortcut in every session that bound it;
    // how many sessions that was, or -1 when the backend did not answer.
    int press(const std::string& shortcutId);
    int release(const std::string& shortcutId);
    // The shortcuts bound, one "session id" line each.
    std::string bound();
    const std::string& busAddress() const { return bus_; }
    // The calls the backend got, one a line (tray items too), and the frontend's and the bus's
    // own output.
    std::string backendLog() const;
    std::string log() const;

  private:
    std::string control(const std::string& method, const std::string& argument);
    bool waitForName(const std::string& name);

    TemporaryDirectory dir_;
    std::string bus_;
    std::string problem_;
};

}  // namespace testsupport
