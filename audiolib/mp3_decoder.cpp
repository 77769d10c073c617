#include "audiolib/mp3_decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace audiolib {
namespace {

// mpg123_init is a no-op in recent releases but required by older ones; once per process.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

class MemoryMp3Decoder final : public Mp3Decoder {
  public:
    MemoryMp3Decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ~MemoryMp3Decoder() override {
        if (handle_) mpg123_delete(handle_);
    }

    bool start() {
        int err = MPG123_OK;
        handle_ = mpg123_new(nullptr, &err);
        if (!handle_) return false;
        // Quiet: a library must not print. No Frankenstein streams: the output format stays
        // that of the first frame, so junk after it ends the stream instead of switching rate.
        // No resync limit: leading zero runs and junk between frames are skipped whatever
        // their length (the reader ends at the end of the bytes anyway).
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0.0);
        mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0.0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(handle_, &MemoryMp3Decoder::readCallback,
                                         &MemoryMp3Decoder::seekCallback, nullptr) != MPG123_OK)
            return false;
        if (mpg123_open_handle(handle_, this) != MPG123_OK) return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Parses up to the first frame: fails when the bytes hold no MPEG audio.
        if (mpg123_getformat2(handle_, &rate, &channels, &encoding, 1) != MPG123_OK) return false;
        if (rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_FLOAT_32)
            return false;
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        return true;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

    std::size_t read(float* out, std::size_t maxFrames) override {
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels_);
        auto* dst = reinterpret_cast<unsigned char*>(out);
        std::size_t want = maxFrames * frameBytes;
        std::size_t got = 0;
        while (!ended_ && got < want) {
            size_t done = 0;
            int rc = mpg123_read(handle_, dst + got, want - got, &done);
            got += done;
            if (rc == MPG123_OK) continue;
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat2(handle_, &rate, &channels, &encoding, 1);
                if (rate == rate_ && channels == channels_) continue;
            }
            // MPG123_DONE, an error, or a format this stream cannot carry on with.
            ended_ = true;
        }
        return got / frameBytes;
    }

    // A fresh open of the same bytes. A seek back to the start is not one: with a VBRI or Xing
    // index, the decoder's seek lands by that index and carries state of the pass before
    // (seen: 5,760 frames after a rewind where the first pass gave 31,680), and its synthesis
    // filter keeps its ring position, so samples round differently.
    bool rewind() override {
        if (handle_) mpg123_delete(handle_);
        handle_ = nullptr;
        pos_ = 0;
        ended_ = false;
        const int rate = rate_;
        const int channels = channels_;
        return start() && rate_ == rate && channels_ == channels;
    }

    long long lengthFrames() const override {
        off_t n = mpg123_length(handle_);
        return n < 0 ? -1 : static_cast<long long>(n);
    }

  private:
    // Reader callbacks over the caller's bytes: nothing outside [data_, data_ + size_) is read.
    static mpg123_ssize_t readCallback(void* self, void* buf, size_t count) {
        auto* d = static_cast<MemoryMp3Decoder*>(self);
        std::size_t left = d->pos_ < d->size_ ? d->size_ - d->pos_ : 0;
        std::size_t n = count < left ? count : left;
        if (n) std::memcpy(buf, d->data_ + d->pos_, n);
        d->pos_ += n;
        return static_cast<mpg123_ssize_t>(n);
    }

    static off_t seekCallback(void* self, off_t offset, int whence) {
        auto* d = static_cast<MemoryMp3Decoder*>(self);
        long long base = 0;
        switch (whence) {
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = static_cast<long long>(d->pos_);
                break;
            case SEEK_END:
                base = static_cast<long long>(d->size_);
                break;
            default:
                errno = EINVAL;
                return -1;
        }
        long long target = base + static_cast<long long>(offset);
        if (target < 0) {
            errno = EINVAL;
            return -1;
        }
        // Past the end is allowed, as with a file; reads there return nothing.
        d->pos_ = static_cast<std::size_t>(target);
        return static_cast<off_t>(target);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    mpg123_handle* handle_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    initOnce();
    auto decoder = std::make_unique<MemoryMp3Decoder>(data, size);
    if (!decoder->start()) return nullptr;
    return decoder;
}

}  // namespace audiolib
