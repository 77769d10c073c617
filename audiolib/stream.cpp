#include "audiolib/stream.h"

namespace audiolib {
namespace {
// One MPEG-1 Layer III frame; the decoder is asked for this much at a time when converting.
constexpr std::size_t kDecodeFrames = 1152;
}  // namespace

std::unique_ptr<Stream> Stream::create(std::unique_ptr<Mp3Decoder> decoder, OutputFormat out) {
    SDL_AudioStream* converter = nullptr;
    if (decoder->rate() != out.rate || decoder->channels() != out.channels) {
        converter = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(decoder->channels()),
                                       decoder->rate(), AUDIO_F32SYS,
                                       static_cast<Uint8>(out.channels), out.rate);
        if (!converter) return nullptr;
    }
    return std::unique_ptr<Stream>(new Stream(std::move(decoder), out, converter));
}

Stream::Stream(std::unique_ptr<Mp3Decoder> decoder, OutputFormat out, SDL_AudioStream* converter)
    : decoder_(std::move(decoder)), out_(out), converter_(converter) {
    if (converter_)
        decodeBuffer_.resize(kDecodeFrames * static_cast<std::size_t>(decoder_->channels()));
}

Stream::~Stream() {
    if (converter_) SDL_FreeAudioStream(converter_);
}

std::size_t Stream::pull(float* dst, std::size_t frames) {
    if (!converter_) {
        if (sourceDone_) return 0;
        std::size_t got = decoder_->read(dst, frames);
        if (got < frames) sourceDone_ = true;
        return got;
    }
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(out_.channels);
    const std::size_t sourceFrameBytes =
        sizeof(float) * static_cast<std::size_t>(decoder_->channels());
    std::size_t got = 0;
    while (got < frames) {
        int n = SDL_AudioStreamGet(converter_, dst + got * out_.channels,
                                   static_cast<int>((frames - got) * frameBytes));
        if (n < 0) break;
        got += static_cast<std::size_t>(n) / frameBytes;
        if (got == frames || n > 0) continue;
        if (flushed_) break;
        if (sourceDone_) {
            SDL_AudioStreamFlush(converter_);
            flushed_ = true;
            continue;
        }
        std::size_t m = decoder_->read(decodeBuffer_.data(), kDecodeFrames);
        if (m == 0) {
            sourceDone_ = true;
            continue;
        }
        if (SDL_AudioStreamPut(converter_, decodeBuffer_.data(),
                               static_cast<int>(m * sourceFrameBytes)) < 0) {
            sourceDone_ = flushed_ = true;
        }
    }
    return got;
}

void Stream::rewind() {
    decoder_->rewind();
    if (converter_) SDL_AudioStreamClear(converter_);
    sourceDone_ = flushed_ = false;
}

}  // namespace audiolib
