// The entry of the window library (window_library.h), the one symbol it exports.
#include "app/entry.h"

extern "C" __attribute__((visibility("default"))) int soundboard_window_main(int argc,
                                                                             char** argv) {
    return app::runWindow(argc, argv);
}
