#pragma once
// Picture decoding straight from memory: PNG through libpng, JPEG (baseline and progressive)
// through libjpeg. GIF is left to QMovie, which animates it.

#include <QByteArray>
#include <QImage>
#include <cstddef>

namespace ui {

enum class PictureFormat { Unknown, Png, Jpeg, Gif };

// The format named by the file's signature.
PictureFormat pictureFormat(const QByteArray& bytes);

// A null image when the bytes are not a complete picture of that format.
QImage decodePng(const unsigned char* data, std::size_t size);
QImage decodeJpeg(const unsigned char* data, std::size_t size);

// PNG or JPEG by signature; a null image for anything else.
QImage decodePicture(const QByteArray& bytes);

}  // namespace ui
