#pragma once
// The desktop's global-shortcuts service, headless, for end-to-end tests: a private session
// bus, the real xdg-desktop-portal and, started by the bus, its KDE backend and kglobalaccel,
// grabbing keys on the test's X server. Everything runs with a fresh home, configuration and
// runtime folder of its own, and is stopped again at the end (found by a marker in the
// environment: the bus starts the backend and kglobalaccel detached from it).

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace testsupport {

class PortalDesktop {
  public:
    // Starts the bus and the portal for the X display `display`, and waits up to 15 s for the
    // portal to take its name on the bus.
    explicit PortalDesktop(const std::string& display);
    ~PortalDesktop();
    PortalDesktop(const PortalDesktop&) = delete;
    PortalDesktop& operator=(const PortalDesktop&) = delete;

    bool ok() const { return problem_.empty(); }
    // Why it did not start.
    const std::string& problem() const { return problem_; }
    const std::string& busAddress() const { return bus_; }
    // What a client of this desktop runs with: the bus, and the desktop's name.
    std::map<std::string, std::string> clientEnvironment() const;
    // Ends xdg-desktop-portal alone (the bus starts it again when it is next called); false
    // when it did not run or did not end within 5 s.
    bool stopPortal();
    // Kills kglobalaccel, the service that grabs the keys, as a crash would (the bus starts it
    // again when it is next called); false when it did not run or did not end within 5 s.
    bool killKeyService();
    bool keyServiceRuns() const;
    // The portal's own output so far.
    std::string log() const;

  private:
    std::string environmentWords() const;
    // This desktop's processes that run `program` (a path or a file name).
    std::vector<pid_t> running(const std::string& program) const;
    bool stop(const std::string& program, int signal);

    TemporaryDirectory dir_;
    std::string display_;
    std::string bus_;
    std::string problem_;
};

}  // namespace testsupport
