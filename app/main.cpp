// The launcher: answers options and remote commands by itself, and loads the embedded window
// library for a start of the window (window_library.h).
#include "app/launch.h"
#include "app/window_library.h"

int main(int argc, char** argv) {
    if (const int status = app::answerWithoutWindow(argc, argv); status >= 0) return status;
    return app::runWindowLibrary(argc, argv);
}
