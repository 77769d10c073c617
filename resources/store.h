#pragma once
// The resource store: read-only blocks compiled into the program, never copied or freed.

#include <cstdint>
#include <span>

namespace resources {

using Bytes = std::span<const std::uint8_t>;

// One block of read-only data: u32 dimension count (always 1), u32 byte length, the bytes.
// Consumers only ever see content().
struct ResourceBlob {
    std::uint32_t dimensionCount;
    std::uint32_t length;

    Bytes content() const { return {reinterpret_cast<const std::uint8_t*>(this + 1), length}; }
};

// A picture held by the window layout: u32 byte length, the bytes.
struct LayoutPicture {
    std::uint32_t length;

    Bytes content() const { return {reinterpret_cast<const std::uint8_t*>(this + 1), length}; }
};

// The ClipBlock that button 按钮<button> plays (1..kClipCount, clip_bank.h); 按钮28 and 按钮41
// share one.
const ResourceBlob& ClipBlock(int button);
// `slide <box>-<k>`: box 4, 5 or 6, k 1..7.
const ResourceBlob& slideBlock(int box, int k);
const ResourceBlob& trayIconImage();
const ResourceBlob& audioLibraryImage();
// The picture of 图片框<box> in the window layout (boxes 1, 2, 7, 8, 9, 10, 11, 12);
// nullptr for a box that has none.
const LayoutPicture* layoutPictureOf(int box);

}  // namespace resources
