#include "resources/store.h"

// The blocks themselves are defined in the generated blobs.S, and indexed by the generated
// tables, both made from the one list in CMakeLists.txt.
#include "store_tables.inc"

namespace resources {

using tables::kClipBlocks;
using tables::kSlides;

const ResourceBlob& ClipBlock(int button) { return *kClipBlocks[button]; }

const ResourceBlob& slideBlock(int box, int k) { return *kSlides[box - 4][k - 1]; }

const ResourceBlob& trayIconImage() { return sb_tray_icon_image; }

const ResourceBlob& audioLibraryImage() { return sb_audio_library_image; }

const LayoutPicture* layoutPictureOf(int box) {
    for (const auto& entry : tables::kLayoutPictures)
        if (entry.box == box) return entry.picture;
    return nullptr;
}

}  // namespace resources
