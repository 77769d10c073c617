#include "app/entry.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/audio_module.h"
#include "app/clean_end.h"
#include "app/creation_handler.h"
#include "app/desktop_identity.h"
#include "app/display_check.h"
#include "app/logging.h"
#include "app/program.h"
#include "app/remote_control.h"
#include "app/shortcut_notice.h"
#include "app/single_instance.h"
#include "app/window_setup.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/source_choice.h"
#include "launcher/file_locations.h"
#include "launcher/launch.h"
#include "launcher/memory_module.h"
#include "launcher/run_directory.h"
#include "ui/main_window.h"

namespace app {

namespace {

// How long a second start waits for the running copy to answer.
constexpr int kShowTimeoutMs = 900;

// A second start: the running copy brings its window to the front; this one ends.
int showRunningCopy(const SingleInstance& instance) {
    if (instance.send("show", kShowTimeoutMs).rfind("ok", 0) != 0) {
        qCWarning(lcApp, "already running (%s), but it did not answer",
                  instance.socketPath().c_str());
    }
    return 0;
}

}  // namespace

int run(int argc, char** argv, std::optional<hotkeys::PollMode> hotkeyPollMode) {
    if (const int status = launcher::answerWithoutWindow(argc, argv); status >= 0) return status;
    return runWindow(argc, argv, hotkeyPollMode);
}

int runWindow(int /*argc*/, char** argv, std::optional<hotkeys::PollMode> hotkeyPollMode) {
    launcher::FileLocations files = launcher::findFileLocations(launcher::executableDirectory());
    auto instance = std::make_unique<SingleInstance>();
    if (instance->role() == SingleInstance::Role::Second) return showRunningCopy(*instance);
    if (instance->role() == SingleInstance::Role::Refused) {
        // Without the lock and the socket a second copy could run beside this one.
        std::fprintf(stderr, "%s: %s\n", launcher::kProgramName, instance->problem().c_str());
        return 1;
    }
    if (!instance->passedOver().empty())
        qCWarning(lcApp, "%s; using %s", instance->passedOver().c_str(),
                  instance->socketPath().c_str());
    // Ended by a signal (kill, Ctrl+C, the session ending), the run ends as a close of its window
    // does; one that comes before the event loop runs waits for it.
    catchEndSignals();
    // Without a display the toolkit would abort; say so in one line instead.
    if (const std::optional<std::string> why = missingDisplay()) {
        std::fprintf(stderr,
                     "%s: the window needs a graphical session (X11 or Wayland): %s. Options "
                     "and remote commands work without one.\n",
                     launcher::kProgramName, why->c_str());
        return 1;
    }
    if (files.moduleFile.empty()) {
        // Installed: the embedded module, loaded from memory.
        files.moduleFile = launcher::audioModuleInMemory(resources::audioLibraryImage().content());
        if (files.moduleFile.empty())
            files.moduleFile = files.runDirectory + "/" + launcher::kModuleFileName;
    }

    // X11 images through the socket, not shared memory: each shared-memory repaint of the banner
    // and the badge would wake Qt's X reader thread with a completion event, while the window's
    // small repaints cost no more through the socket. A value the user sets wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    // Every option has been answered before (answerWithoutWindow); the toolkit takes none.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    const std::string runDir = launcher::fixRunDirectory();
    if (files.portable)
        qCInfo(lcSettings, "settings and audio module beside the program in %s",
               files.runDirectory.c_str());
    else
        qCInfo(lcSettings, "settings in %s, audio module from %s", files.settingsFile.c_str(),
               files.moduleFile.c_str());
    // Where the poller reads the keys from: X11, or under Wayland evdev or the desktop's
    // shortcuts portal; chosen here, once.
    bool waylandWithoutDevices = false;
    // A shortcuts portal that refuses its session does so once the window runs.
    auto noticeWindow = std::make_shared<ui::MainWindow*>(nullptr);
    std::unique_ptr<hotkeys::KeyStateSource> keys =
        hotkeys::chooseKeyStateSource("/dev/input", &waylandWithoutDevices, [noticeWindow] {
            if (*noticeWindow) showShortcutNotice(**noticeWindow);
        });
    hotkeys::HotkeyService::Options hotkeyOptions;
    hotkeyOptions.pollMode = hotkeyPollMode;
    // Everything the window works with, made once and handed to each part. Lives for the run.
    Program program(files, std::move(keys), std::move(hotkeyOptions));
    // The module is written, loaded and asked for its devices while the window is built.
    program.startDeviceScan();
    setDesktopIdentity(runDir);

    auto* window = new ui::MainWindow;
    // The window hides into the tray and may come back, so only its close ends the loop.
    application.setQuitOnLastWindowClosed(false);
    setUpMainWindow(*window, program);
    window->show();
    *noticeWindow = window;
    // No global keys on this Wayland desktop: the window says where to find the way round.
    if (waylandWithoutDevices) showShortcutNotice(*window);
    // Requests of later starts and remote commands (and any that came while the window was
    // being made).
    addRemoteCommands(*instance, *window);
    instance->listen();
    onEndSignal(window, [window](int number) {
        qCInfo(lcApp, "%s: closing the window", strsignal(number));
        window->close();
    });
    // The X server gone: the toolkit ends the process at once, the window cannot be closed any
    // more; what its close would do, bar the window, is done first.
    cleanUpOnAbruptEnd([&program, &instance] {
        onCloseQuery(program);
        if (instance) instance->removeSocket();
    });
    const int status = application.exec();
    delete window;     // takes the tray icon with it
    instance.reset();  // removes the socket
    // Hotkey and banner threads are neither waited for nor stopped: ending the process here,
    // without running static destructors under them, keeps them from touching anything torn
    // down.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace app
