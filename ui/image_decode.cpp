/*
 * Decodes PNG and JPEG bytes held in memory into a QImage, choosing the decoder from the leading
 * signature bytes. PNG goes through libpng's simplified API straight into an ARGB32 image's
 * buffer. JPEG goes through libjpeg, whose fatal errors become a longjmp back into decodeJpegInto,
 * which then destroys the decompressor and reports failure. Every failure path, GIF and
 * unrecognised bytes all yield a null QImage.
 */
#include "ui/image_decode.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace ui {

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg expects error_exit never to return, and its default ends the process. Jumping back to
// the setjmp point turns a corrupt stream into a false return instead. The cast holds because
// manager is JpegError's first member, so info->err points at the whole struct.
[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped, so decoding prints nothing.
void jpegQuiet(j_common_ptr, int) {}
void jpegQuietMessage(j_common_ptr) {}

// Kept apart from decodeJpeg so that no C++ object lives in the frame that setjmp returns to
// twice; `out` belongs to the caller.
bool decodeJpegInto(const unsigned char* data, std::size_t size, QImage& out) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    error.manager.output_message = jpegQuietMessage;
    // setjmp returns nonzero only when jpegFail jumps here. The error manager is installed before
    // jpeg_create_decompress, so a failure at any later step lands here.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // libjpeg-turbo writes B, G, R, 0xFF: the byte order of QImage::Format_RGB32 here.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // The image is allocated only after jpeg_start_decompress, when the output size is final. A
    // null image (allocation failed) ends the decode.
    out = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB32);
    if (out.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded straight into its row of the image, one row per call.
        JSAMPROW row = out.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

PictureFormat pictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (bytes.startsWith("\xff\xd8\xff")) return PictureFormat::Jpeg;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return PictureFormat::Gif;
    return PictureFormat::Unknown;
}

QImage decodePng(const unsigned char* data, std::size_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return {};
    // Straight alpha in the memory order of QImage::Format_ARGB32.
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage out(static_cast<int>(image.width), static_cast<int>(image.height),
               QImage::Format_ARGB32);
    if (out.isNull()) {
        png_image_free(&image);
        return {};
    }
    // Pixels are written straight into the QImage's buffer at its own row stride. A failed read
    // leaves a partly written image, so it is discarded.
    const bool ok = png_image_finish_read(&image, nullptr, out.bits(),
                                          static_cast<png_int_32>(out.bytesPerLine()), nullptr);
    png_image_free(&image);
    return ok ? out : QImage();
}

QImage decodeJpeg(const unsigned char* data, std::size_t size) {
    QImage out;
    if (!decodeJpegInto(data, size, out)) return {};
    return out;
}

QImage decodePicture(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    switch (pictureFormat(bytes)) {
        case PictureFormat::Png:
            return decodePng(data, size);
        case PictureFormat::Jpeg:
            return decodeJpeg(data, size);
        default:
            return {};
    }
}

}  // namespace ui
