// The launcher: answers options and remote commands by itself, and loads the embedded window
// library for a start of the window (window_library.h).
#include "launcher/launch.h"
#include "launcher/window_library.h"

int main(int argc, char** argv) {
    if (const int status = launcher::answerWithoutWindow(argc, argv); status >= 0) return status;
    return launcher::runWindowLibrary(argc, argv);
}
