// The entry of the window library (window_library.h), the one symbol it exports, and the
// resource store as the library sees it: the launcher's, through the table handed to the entry.
// Defining the accessors here keeps the store's own object, and with it the embedded blobs,
// out of the library.
#include <type_traits>

#include "app/entry.h"
#include "launcher/window_library.h"

namespace {

const launcher::WindowResources* g_resources = nullptr;

}  // namespace

namespace resources {

const ResourceBlob& ClipBlock(int button) { return g_resources->clipBlock(button); }

const ResourceBlob& slideBlock(int box, int k) { return g_resources->slideBlock(box, k); }

const ResourceBlob& trayIconImage() { return g_resources->trayIconImage(); }

const ResourceBlob& audioLibraryImage() { return g_resources->audioLibraryImage(); }

const LayoutPicture* layoutPictureOf(int box) { return g_resources->layoutPictureOf(box); }

}  // namespace resources

extern "C" __attribute__((visibility("default"))) int soundboard_window_main(
    int argc, char** argv, const launcher::WindowResources* resources) {
    g_resources = resources;
    return app::runWindow(argc, argv);
}

static_assert(std::is_same_v<decltype(&soundboard_window_main), launcher::WindowEntry>);
