// Every picture block of the store against its catalogue row: byte length, and what the
// decoders make of it (libjpeg, libpng, our own GIF and ICO readers).

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "resources/store.h"

namespace {

using resources::Bytes;

// Each row's kind picks the decoder branch in MatchesItsCatalogueRow. The two JPEG kinds differ
// only in the expected progressive flag, and the two PNG kinds only in the expected colour type.
enum class Kind { JpegBaseline, JpegProgressive, PngRgb, PngRgba, Gif, Ico };

// One catalogue row. The fields box and k together choose which store accessor BlockOf reads. A
// nonzero k means a slide block, box 0 means the tray icon, and anything else means a layout
// picture.
struct PictureRow {
    std::string name;
    Kind kind;
    int width;
    int height;
    std::uint32_t length;
    int box;  // 4..6 for a slide; the picture box of a layout picture; 0 for the icon
    int k;    // place in the slide cycle, 0 otherwise
};

// Builds 30 rows: 21 baseline-JPEG slides (boxes 4 to 6, places 1 to 7), eight layout pictures and
// the tray icon.
std::vector<PictureRow> Catalogue() {
    struct Slide {
        int box, k, w, h;
        std::uint32_t length;
    };
    // The lengths here are asserted exactly against the stored blocks. The widths and heights are
    // compared with what libjpeg reads from each header.
    const Slide slides[] = {
        {4, 1, 290, 200, 21591}, {4, 2, 290, 200, 18161}, {4, 3, 300, 300, 15243},
        {4, 4, 290, 200, 20000}, {4, 5, 368, 220, 10177}, {4, 6, 750, 556, 61882},
        {4, 7, 244, 235, 19493}, {5, 1, 299, 220, 16633}, {5, 2, 319, 220, 13580},
        {5, 3, 407, 220, 14936}, {5, 4, 213, 220, 7811},  {5, 5, 300, 208, 8424},
        {5, 6, 376, 220, 13333}, {5, 7, 301, 295, 20981}, {6, 1, 330, 220, 7688},
        {6, 2, 220, 220, 6391},  {6, 3, 300, 300, 17468}, {6, 4, 221, 220, 8838},
        {6, 5, 221, 220, 13245}, {6, 6, 233, 220, 7659},  {6, 7, 248, 176, 24115},
    };
    std::vector<PictureRow> rows;
    for (const Slide& s : slides) {
        // The name also becomes the gtest parameter name, so it uses only letters, digits and
        // underscores. For example, box 5 and place 3 give "slide_5_3".
        rows.push_back({"slide_" + std::to_string(s.box) + "_" + std::to_string(s.k),
                        Kind::JpegBaseline, s.w, s.h, s.length, s.box, s.k});
    }
    rows.push_back({"picture_01", Kind::PngRgb, 420, 90, 68152, 1, 0});
    rows.push_back({"picture_02", Kind::PngRgba, 375, 375, 77071, 2, 0});
    rows.push_back({"picture_07", Kind::JpegProgressive, 430, 570, 77788, 7, 0});
    rows.push_back({"picture_08", Kind::Gif, 61, 16, 3256, 8, 0});
    rows.push_back({"picture_09", Kind::JpegProgressive, 530, 540, 70152, 9, 0});
    rows.push_back({"picture_10", Kind::JpegBaseline, 857, 784, 260504, 10, 0});
    rows.push_back({"picture_11", Kind::JpegProgressive, 938, 384, 71258, 11, 0});
    rows.push_back({"picture_12", Kind::JpegProgressive, 1295, 584, 163493, 12, 0});
    rows.push_back({"tray_icon", Kind::Ico, 64, 64, 16958, 0, 0});
    return rows;
}

// gtest finds this PrintTo by argument-dependent lookup. Failure messages then show the row's
// name, not the struct's raw bytes.
void PrintTo(const PictureRow& row, std::ostream* os) { *os << row.name; }

// k is tested before box because slide rows have boxes 4 to 6, which would otherwise be taken as
// layout boxes. A missing layout picture gives an empty block, so the length assertion fails
// instead of the code dereferencing null.
Bytes BlockOf(const PictureRow& row) {
    if (row.k != 0) return resources::slideBlock(row.box, row.k).content();
    if (row.box == 0) return resources::trayIconImage().content();
    const resources::LayoutPicture* picture = resources::layoutPictureOf(row.box);
    if (picture == nullptr) return {};
    return picture->content();
}

// ---- JPEG ----------------------------------------------------------------------------

struct JpegFacts {
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool jfif = false;
    // Copied from the error manager's num_warnings after jpeg_finish_decompress. That call can
    // still raise warnings of its own.
    long warnings = 0;
    bool decodedAllRows = false;
};

// mgr must stay the first member. cinfo->err points at it, and JpegFail casts that pointer back to
// the whole struct to reach jump and message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit, which would end the process. It formats the message into
// the buffer, then longjmps back to the setjmp in ReadJpeg.
void JpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A negative level is a warning and is only counted. Trace messages (level 0 and up) are dropped,
// so nothing is printed.
void JpegQuiet(j_common_ptr cinfo, int level) {
    if (level < 0) ++cinfo->err->num_warnings;
}

// Reads the header and then every scanline, so a truncated or corrupt file shows.
std::optional<JpegFacts> ReadJpeg(Bytes bytes, std::string& error) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    // jpeg_std_error fills in the default hooks, and the next two lines override them. All of this
    // must happen before jpeg_create_decompress, which already reports errors through cinfo.err.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // setjmp returns 0 on the way in. After a longjmp from JpegFail it returns 1: the message is
    // kept, the decompressor is freed and the result is empty.
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // TRUE demands an image, so a stream holding only tables is an error.
    jpeg_read_header(&cinfo, TRUE);
    JpegFacts facts;
    facts.width = static_cast<int>(cinfo.image_width);
    facts.height = static_cast<int>(cinfo.image_height);
    facts.progressive = cinfo.progressive_mode != 0;
    facts.jfif = cinfo.saw_JFIF_marker != 0;
    jpeg_start_decompress(&cinfo);
    // A single row buffer of output_width times output_components samples is reused for every
    // scanline.
    std::vector<JSAMPLE> row(cinfo.output_width * cinfo.output_components);
    JSAMPROW rows[] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    facts.decodedAllRows = cinfo.output_scanline == cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    facts.warnings = err.mgr.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return facts;
}

// ---- PNG -----------------------------------------------------------------------------

struct PngFacts {
    int width = 0;
    int height = 0;
    // -1 marks a colour type that was never read. Real PNG colour types are 0 or above.
    int colorType = -1;
    int bitDepth = 0;
};

// A read cursor over the block. at counts the bytes libpng has consumed so far.
struct PngSource {
    Bytes bytes;
    std::size_t at = 0;
};

// libpng's read callback. Asking for bytes past the end calls png_error, which longjmps into
// ReadPng's setjmp instead of reading out of bounds.
void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + count > src->bytes.size()) png_error(png, "read past the end");
    std::memcpy(out, src->bytes.data() + src->at, count);
    src->at += count;
}

// Reads the header and every row and the end chunks, so every CRC is checked.
std::optional<PngFacts> ReadPng(Bytes bytes, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource src{bytes};
    // pixels and rows are declared before setjmp. A longjmp from libpng therefore never jumps over
    // their construction, and they are destroyed normally on the error return.
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        error = "libpng rejected the picture";
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    PngFacts facts;
    facts.width = static_cast<int>(png_get_image_width(png, info));
    facts.height = static_cast<int>(png_get_image_height(png, info));
    facts.colorType = png_get_color_type(png, info);
    facts.bitDepth = png_get_bit_depth(png, info);
    const png_size_t stride = png_get_rowbytes(png, info);
    // One contiguous buffer of stride times height bytes. picture_01, for example, is 8-bit RGB
    // and 420 wide, giving a stride of 1260 and 113400 bytes for 90 rows.
    pixels.resize(stride * facts.height);
    for (int y = 0; y < facts.height; ++y) rows.push_back(pixels.data() + y * stride);
    png_read_image(png, rows.data());
    // Reads the chunks after the image data up to IEND, checking their CRCs as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // After IEND the cursor must sit on the last byte. Anything left over counts as trailing data.
    if (src.at != bytes.size()) {
        error = "bytes after the end chunk";
        return std::nullopt;
    }
    return facts;
}

// ---- GIF -----------------------------------------------------------------------------

struct GifFacts {
    // The first six bytes, compared with "GIF89a" by the test.
    std::string signature;
    int width = 0;
    int height = 0;
    std::vector<int> delays;   // one per frame, centiseconds
    std::optional<int> loops;  // NETSCAPE2.0 loop count, 0 = for ever
};

// Walks the block structure without decoding any LZW data. It records the screen size, one delay
// per image descriptor and the loop count. Every early break ends in the "no trailer" error.
std::optional<GifFacts> ReadGif(Bytes b, std::string& error) {
    std::size_t at = 0;
    // True when n more bytes are available from at. The u16 reads below rely on a need check made
    // first.
    auto need = [&](std::size_t n) { return at + n <= b.size(); };
    auto u16 = [&](std::size_t i) { return b[i] | (b[i + 1] << 8); };
    // Each sub-block starts with its length byte, and a zero length ends the chain. For bytes 03 x
    // y z 00, at moves by 4 and then past the terminator. It returns false if the data ends first.
    auto skipSubBlocks = [&]() {
        while (need(1) && b[at] != 0) at += 1 + b[at];
        if (!need(1)) return false;
        ++at;
        return true;
    };
    // The comma operator stores the message and yields nullopt in one return.
    if (!need(13)) return error = "short header", std::nullopt;
    GifFacts facts;
    facts.signature.assign(reinterpret_cast<const char*>(b.data()), 6);
    facts.width = u16(6);
    facts.height = u16(8);
    const int flags = b[10];
    at = 13;
    // Bit 7 marks a global colour table of 2 << (flags & 7) entries of 3 bytes each. flags & 7 = 7
    // gives 256 entries, or 768 bytes.
    if (flags & 0x80) at += 3 * (2 << (flags & 7));
    int pendingDelay = 0;  // from the graphic control block before the next frame
    while (need(1)) {
        const int introducer = b[at++];
        // The trailer must be the very last byte of the block.
        if (introducer == 0x3b) {
            if (at != b.size()) return error = "bytes after the trailer", std::nullopt;
            return facts;
        }
        if (introducer == 0x21) {
            if (!need(1)) break;
            const int label = b[at++];
            // A graphic control extension: the size byte 4, then the packed byte, then the delay.
            // need(6) also covers the two remaining data bytes and the terminator.
            if (label == 0xf9 && need(6) && b[at] == 4) {
                pendingDelay = u16(at + 2);
            } else if (label == 0xff && need(12) && b[at] == 11 &&
                       std::memcmp(b.data() + at + 1, "NETSCAPE2.0", 11) == 0 && need(16) &&
                       b[at + 12] == 3 && b[at + 13] == 1) {
                facts.loops = u16(at + 14);
            }
            // Starts at the size byte, so the header block and every data sub-block after it are
            // skipped alike.
            if (!skipSubBlocks()) break;
        } else if (introducer == 0x2c) {
            if (!need(10)) break;
            // The image descriptor's 9 bytes: left, top, width and height as 16-bit values, then
            // the packed byte.
            const int left = u16(at), top = u16(at + 2), w = u16(at + 4), h = u16(at + 6);
            if (left + w > facts.width || top + h > facts.height)
                return error = "frame outside the screen", std::nullopt;
            const int local = b[at + 8];
            at += 9;
            if (local & 0x80) at += 3 * (2 << (local & 7));
            // Skips the LZW code size byte, so that skipSubBlocks starts on the first data
            // sub-block's length.
            ++at;  // LZW minimum code size
            if (!skipSubBlocks()) break;
            // The pending delay is consumed here and reset. A frame with no graphic control block
            // of its own therefore gets 0.
            facts.delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else {
            return error = "unknown block", std::nullopt;
        }
    }
    error = "no trailer";
    return std::nullopt;
}

// ---- ICO -----------------------------------------------------------------------------

std::uint32_t U32(Bytes b, std::size_t i) {
    // The top byte is widened to 32 bits before the shift, so a value of 0x80 or more doesn't
    // shift into an int's sign bit.
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (std::uint32_t(b[i + 3]) << 24);
}
int U16(Bytes b, std::size_t i) { return b[i] | (b[i + 1] << 8); }

// ---- the table -----------------------------------------------------------------------

class PictureBlock : public testing::TestWithParam<PictureRow> {};

TEST_P(PictureBlock, MatchesItsCatalogueRow) {
    const PictureRow& row = GetParam();
    if (row.k != 0) {
        EXPECT_EQ(resources::slideBlock(row.box, row.k).dimensionCount, 1u);
    } else if (row.box == 0) {
        EXPECT_EQ(resources::trayIconImage().dimensionCount, 1u);
    }
    const Bytes bytes = BlockOf(row);
    // An ASSERT, so a block of the wrong length is never handed to a decoder.
    ASSERT_EQ(bytes.size(), row.length);
    std::string error;

    switch (row.kind) {
        case Kind::JpegBaseline:
        case Kind::JpegProgressive: {
            const auto jpeg = ReadJpeg(bytes, error);
            ASSERT_TRUE(jpeg) << error;
            EXPECT_EQ(jpeg->width, row.width);
            EXPECT_EQ(jpeg->height, row.height);
            EXPECT_EQ(jpeg->progressive, row.kind == Kind::JpegProgressive);
            EXPECT_TRUE(jpeg->decodedAllRows);
            // Zero warnings rules out a truncated JPEG, which libjpeg would otherwise decode with
            // padding.
            EXPECT_EQ(jpeg->warnings, 0);
            if (row.k != 0) {
                EXPECT_TRUE(jpeg->jfif) << "a slide is a JFIF file";
            }
            break;
        }
        case Kind::PngRgb:
        case Kind::PngRgba: {
            const auto png = ReadPng(bytes, error);
            ASSERT_TRUE(png) << error;
            EXPECT_EQ(png->width, row.width);
            EXPECT_EQ(png->height, row.height);
            EXPECT_EQ(png->bitDepth, 8);
            EXPECT_EQ(png->colorType,
                      row.kind == Kind::PngRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
            break;
        }
        case Kind::Gif: {
            const auto gif = ReadGif(bytes, error);
            ASSERT_TRUE(gif) << error;
            EXPECT_EQ(gif->signature, "GIF89a");
            EXPECT_EQ(gif->width, row.width);
            EXPECT_EQ(gif->height, row.height);
            // Five frames, in centiseconds: 0.1 s, 0.2 s, 0.1 s, 0.2 s and a 2 s pause.
            EXPECT_EQ(gif->delays, (std::vector<int>{10, 20, 10, 20, 200}));
            ASSERT_TRUE(gif->loops) << "no NETSCAPE2.0 loop block";
            EXPECT_EQ(*gif->loops, 0) << "loops for ever";
            break;
        }
        case Kind::Ico: {
            // The 6-byte header, one 16-byte directory entry and a 40-byte bitmap header.
            ASSERT_GE(bytes.size(), 6u + 16u + 40u);
            EXPECT_EQ(U16(bytes, 0), 0);  // reserved
            EXPECT_EQ(U16(bytes, 2), 1);  // icon, not cursor
            ASSERT_EQ(U16(bytes, 4), 1);  // one image
            // The width and height bytes of the directory entry. 64 fits in a single byte.
            EXPECT_EQ(bytes[6], row.width);
            EXPECT_EQ(bytes[7], row.height);
            EXPECT_EQ(U16(bytes, 6 + 6), 32);  // bits per pixel
            // The directory entry holds the image's size at offset 8 and its file offset at offset
            // 12.
            const std::uint32_t size = U32(bytes, 6 + 8);
            const std::uint32_t offset = U32(bytes, 6 + 12);
            // The image must end exactly at the end of the block.
            ASSERT_EQ(offset + size, bytes.size());
            EXPECT_EQ(U32(bytes, offset), 40u);  // BITMAPINFOHEADER
            EXPECT_EQ(U32(bytes, offset + 4), 64u);
            // The bitmap header's height counts the colour rows and the mask rows together: 64 +
            // 64 = 128.
            EXPECT_EQ(U32(bytes, offset + 8), 128u);  // colour rows and mask rows
            EXPECT_EQ(U16(bytes, offset + 14), 32);
            // 40 + 16384 colour bytes + 512 mask bytes (8 bytes per 64-pixel row) = 16936. With
            // the 22 header bytes this gives the row's 16958.
            EXPECT_EQ(size, 40u + 64u * 64u * 4u + 64u * 8u);
            break;
        }
    }
}

// Each case is named after its row, such as Store/PictureBlock.MatchesItsCatalogueRow/slide_4_1.
INSTANTIATE_TEST_SUITE_P(Store, PictureBlock, testing::ValuesIn(Catalogue()),
                         [](const testing::TestParamInfo<PictureRow>& info) {
                             return info.param.name;
                         });

// The set holds fewer than 21 sizes if any two slides share a length.
TEST(PictureBlocks, TheTwentyOneSlideLengthsAreDistinct) {
    std::set<std::size_t> lengths;
    for (int box = 4; box <= 6; ++box) {
        for (int k = 1; k <= 7; ++k) lengths.insert(resources::slideBlock(box, k).content().size());
    }
    EXPECT_EQ(lengths.size(), 21u);
}

// Boxes 4 to 6 hold slides, which are reached through slideBlock instead, so none of boxes 3 to 6
// has a layout picture.
TEST(PictureBlocks, BoxesWithoutAPictureHaveNone) {
    for (int box : {3, 4, 5, 6}) EXPECT_EQ(resources::layoutPictureOf(box), nullptr) << box;
}

}  // namespace
