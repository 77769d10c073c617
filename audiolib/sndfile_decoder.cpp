#include "audiolib/sndfile_decoder.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace audiolib {
namespace {

bool acceptedFormat(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_FLAC:
            return true;
        case SF_FORMAT_OGG: {
            const int sub = format & SF_FORMAT_SUBMASK;
            return sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS;
        }
        default:
            return false;
    }
}

class MemorySndfileDecoder final : public SndfileDecoder {
  public:
    MemorySndfileDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ~MemorySndfileDecoder() override { close(); }

    bool start() {
        close();
        pos_ = 0;
        ended_ = false;
        SF_VIRTUAL_IO io{};
        io.get_filelen = &MemorySndfileDecoder::lengthCallback;
        io.seek = &MemorySndfileDecoder::seekCallback;
        io.read = &MemorySndfileDecoder::readCallback;
        io.write = &MemorySndfileDecoder::writeCallback;
        io.tell = &MemorySndfileDecoder::tellCallback;
        SF_INFO info{};
        file_ = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!file_) return false;
        if (!acceptedFormat(info.format) || info.samplerate <= 0 || info.samplerate > 768000 ||
            (info.channels != 1 && info.channels != 2))
            return false;
        rate_ = info.samplerate;
        channels_ = info.channels;
        frames_ = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
        return true;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

    std::size_t read(float* out, std::size_t maxFrames) override {
        if (ended_ || !file_) return 0;
        sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(maxFrames));
        if (got <= 0) {
            ended_ = true;
            return 0;
        }
        // Fewer than asked: the end, or damage that ends the sound here.
        if (static_cast<std::size_t>(got) < maxFrames) ended_ = true;
        return static_cast<std::size_t>(got);
    }

    // A fresh open of the same bytes, so every pass gives the first pass's samples (a seek to
    // the start of an Ogg stream goes by its pages and pre-skip instead).
    bool rewind() override {
        const int rate = rate_;
        const int channels = channels_;
        return start() && rate_ == rate && channels_ == channels;
    }

    long long lengthFrames() const override { return frames_; }

  private:
    void close() {
        if (file_) sf_close(file_);
        file_ = nullptr;
    }

    // Virtual I/O over the caller's bytes: nothing outside [data_, data_ + size_) is read,
    // nothing is written.
    static sf_count_t lengthCallback(void* self) {
        return static_cast<sf_count_t>(static_cast<MemorySndfileDecoder*>(self)->size_);
    }

    static sf_count_t seekCallback(sf_count_t offset, int whence, void* self) {
        auto* d = static_cast<MemorySndfileDecoder*>(self);
        sf_count_t base = 0;
        switch (whence) {
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = static_cast<sf_count_t>(d->pos_);
                break;
            case SEEK_END:
                base = static_cast<sf_count_t>(d->size_);
                break;
            default:
                return -1;
        }
        if ((offset > 0 && base > SF_COUNT_MAX - offset) || base + offset < 0) return -1;
        // Past the end is allowed, as with a file; reads there return nothing.
        d->pos_ = static_cast<std::size_t>(base + offset);
        return static_cast<sf_count_t>(d->pos_);
    }

    static sf_count_t readCallback(void* buf, sf_count_t count, void* self) {
        auto* d = static_cast<MemorySndfileDecoder*>(self);
        if (count <= 0) return 0;
        std::size_t left = d->pos_ < d->size_ ? d->size_ - d->pos_ : 0;
        std::size_t n =
            static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left;
        if (n) std::memcpy(buf, d->data_ + d->pos_, n);
        d->pos_ += n;
        return static_cast<sf_count_t>(n);
    }

    static sf_count_t writeCallback(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tellCallback(void* self) {
        return static_cast<sf_count_t>(static_cast<MemorySndfileDecoder*>(self)->pos_);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    SNDFILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    long long frames_ = -1;
    bool ended_ = false;
};

std::uint32_t littleEndian32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Whether the chunks of a RIFF or RF64 WAVE file lie within its bytes up to its data chunk
// (which may be cut short). libsndfile's header reader can loop for ever on a chunk before the
// data that claims to run far past the end, so such a file is refused before it gets there.
bool waveChunksFit(const std::uint8_t* data, std::size_t size) {
    if (size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) return true;  // not WAVE: not ours
    if (std::memcmp(data, "RIFF", 4) != 0 && std::memcmp(data, "RF64", 4) != 0) return true;
    std::size_t at = 12;
    while (at + 8 <= size) {
        if (std::memcmp(data + at, "data", 4) == 0) return true;
        const std::size_t length = littleEndian32(data + at + 4);
        if (length > size - at - 8) return false;
        at += 8 + length + (length & 1);
    }
    return false;  // no data chunk
}

}  // namespace

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    if (!waveChunksFit(data, size)) return nullptr;
    auto decoder = std::make_unique<MemorySndfileDecoder>(data, size);
    if (!decoder->start()) return nullptr;
    return decoder;
}

}  // namespace audiolib
