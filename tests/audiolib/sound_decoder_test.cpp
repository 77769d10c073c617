// Decoding WAV, FLAC, Ogg Vorbis and Opus from memory, told apart from MPEG audio by content;
// and bad input of those kinds.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audiolib/decoder.h"
#include "tests/audiolib/test_data.h"
#include "tests/audiolib/test_sounds.h"

using audiolib::openDecoder;
using audiolib::SoundKind;
using audiolib_test::decodeAll;
using audiolib_test::GuardedBytes;
using audiolib_test::loadFixture;
using audiolib_test::toneFiles;
using audiolib_test::toneLevel;
using audiolib_test::writeTone;

namespace {

// Every generated tone lasts 1.5 s at half of full scale; the length and level checks below are
// measured against these two values.
constexpr double kSeconds = 1.5;
constexpr double kAmplitude = 0.5;

TEST(SoundDecoder, DecodesEveryKindToItsToneAndLength) {
    for (const auto& kind : toneFiles()) {
        SCOPED_TRACE(kind.name);
        const auto file = writeTone(kind, kSeconds, kAmplitude);
        // Each file is decoded twice, once flush against a guard page after it and once after a
        // guard page before it, so a read past either end faults.
        for (auto side : {GuardedBytes::Side::End, GuardedBytes::Side::Start}) {
            GuardedBytes bytes(file, side);
            auto decoder = openDecoder(bytes.data(), bytes.size());
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->rate(), kind.decodedRate);
            EXPECT_EQ(decoder->channels(), kind.channels);
            const auto pcm = decodeAll(*decoder);
            const long long frames = static_cast<long long>(pcm.size()) / kind.channels;
            // For example 1.5 s at a decoded rate of 48000 expects 72000 frames; lossless kinds
            // must hit it exactly, lossy ones within 3 %, 1440 frames here.
            const long long expected = static_cast<long long>(kSeconds * kind.decodedRate);
            if (kind.lossless) {
                EXPECT_EQ(frames, expected);
                EXPECT_EQ(decoder->lengthFrames(), expected);
            } else {
                // Lossy codecs pad to whole packets.
                EXPECT_NEAR(static_cast<double>(frames), expected, kind.decodedRate * 0.03);
            }
            // The level is measured from 0.2 s to 1.2 s, clear of both ends, per channel, with a
            // looser tolerance for lossy kinds.
            for (int c = 0; c < kind.channels; ++c)
                EXPECT_NEAR(toneLevel(pcm, kind.channels, c, kind.decodedRate, 1000, 0.2, 1.2),
                            kAmplitude, kind.lossless ? 0.01 : 0.05)
                    << "channel " << c;
        }
    }
}

TEST(SoundDecoder, RewindGivesTheFirstPassAgain) {
    for (const auto& kind : toneFiles()) {
        SCOPED_TRACE(kind.name);
        const auto file = writeTone(kind, 0.5, kAmplitude);
        auto decoder = openDecoder(file.data(), file.size());
        ASSERT_NE(decoder, nullptr);
        // Some of the sound, then from the start again to the end.
        std::vector<float> some(1000 * static_cast<std::size_t>(kind.channels));
        // Reading 1000 frames first and the rest second, then comparing with a full pass after
        // rewind, checks that rewind resets every bit of decoder state, not just the position.
        ASSERT_EQ(decoder->read(some.data(), 1000), 1000u);
        const auto first = decodeAll(*decoder);
        ASSERT_TRUE(decoder->rewind());
        auto again = decodeAll(*decoder);
        ASSERT_EQ(again.size(), first.size() + some.size());
        EXPECT_TRUE(std::equal(some.begin(), some.end(), again.begin()));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin() + some.size()));
    }
}

TEST(SoundDecoder, KindIsToldByContentNotByName) {
    const auto& kinds = toneFiles();
    // An ID3v2 header whose size bytes give 20, padded with zeros to its 10 header bytes plus 20,
    // so the FLAC stream starts right after the tag.
    std::vector<std::uint8_t> id3Flac = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    id3Flac.resize(30, 0);
    // The labels below take these toneFiles() indices as WAV, RF64, FLAC, Vorbis and Opus;
    // reordering that list changes what these cases check.
    const auto flac = writeTone(kinds[5], 0.2, kAmplitude);
    id3Flac.insert(id3Flac.end(), flac.begin(), flac.end());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        SoundKind kind;
    } cases[] = {
        {"WAV", writeTone(kinds[0], 0.2, kAmplitude), SoundKind::Wav},
        {"RF64", writeTone(kinds[4], 0.2, kAmplitude), SoundKind::Wav},
        {"FLAC", flac, SoundKind::Flac},
        {"FLAC behind an ID3v2 tag", id3Flac, SoundKind::Flac},
        {"Vorbis", writeTone(kinds[7], 0.2, kAmplitude), SoundKind::Ogg},
        {"Opus", writeTone(kinds[9], 0.2, kAmplitude), SoundKind::Ogg},
        {"MPEG", loadFixture("m1_44k_stereo_128.mp3"), SoundKind::Mpeg},
        {"MPEG behind an ID3v2 tag", loadFixture("id3v23_m25_id3v1.mp3"), SoundKind::Mpeg},
        {"nothing", {}, SoundKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(audiolib::sniffSound(c.bytes.data(), c.bytes.size()), c.kind);
        // Empty input must sniff as None and is not opened; every other case must open and give at
        // least one sample.
        if (c.kind == SoundKind::None) continue;
        auto decoder = openDecoder(c.bytes.data(), c.bytes.size());
        ASSERT_NE(decoder, nullptr);
        const auto pcm = decodeAll(*decoder);
        EXPECT_GT(pcm.size(), 0u);
    }
}

std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    // A fixed seed makes the same bytes every run, so a failing case repeats; each byte is the low
    // 8 bits of one draw.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    // Asking to keep more than there is leaves the bytes whole.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> withGarbage(std::vector<std::uint8_t> bytes, std::size_t from,
                                      unsigned seed) {
    // Keeps the size and overwrites everything from `from` onward; `from` must not exceed the
    // size.
    const auto junk = randomBytes(bytes.size() - from, seed);
    std::copy(junk.begin(), junk.end(), bytes.begin() + static_cast<long>(from));
    return bytes;
}

TEST(SoundDecoder, BadInputIsRefusedOrEndsWithoutReadingOutside) {
    const auto& kinds = toneFiles();
    const auto wav = writeTone(kinds[0], 0.5, kAmplitude);
    const auto flac = writeTone(kinds[5], 0.5, kAmplitude);
    const auto vorbis = writeTone(kinds[7], 0.5, kAmplitude);
    const auto opus = writeTone(kinds[9], 0.5, kAmplitude);
    // Two kinds built here rather than taken from toneFiles(), both valid files that must still be
    // refused.
    audiolib_test::ToneFile surround{
        "WAV 6 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, 44100, true};
    audiolib_test::ToneFile aiff{"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 44100, true};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool mustRefuse;
    } cases[] = {
        {"WAV header alone", cut(wav, 44), false},
        {"WAV magic alone", cut(wav, 12), true},
        {"FLAC magic alone", cut(flac, 4), true},
        {"FLAC cut in its first frame", cut(flac, 200), false},
        {"FLAC cut halfway", cut(flac, flac.size() / 2), false},
        {"FLAC with garbage after its header", withGarbage(flac, 60, 1), false},
        {"Vorbis cut in its headers", cut(vorbis, 100), true},
        {"Vorbis cut halfway", cut(vorbis, vorbis.size() / 2), false},
        {"Vorbis with garbage after its headers", withGarbage(vorbis, 4000, 2), false},
        {"Opus cut in its headers", cut(opus, 40), true},
        {"Opus with garbage after its headers", withGarbage(opus, 400, 3), false},
        {"OggS then garbage", withGarbage(vorbis, 4, 4), true},
        {"RIFF WAVE then garbage", withGarbage(wav, 12, 5), false},
        {"more than two channels", writeTone(surround, 0.1, kAmplitude), true},
        {"AIFF, a kind not taken", writeTone(aiff, 0.1, kAmplitude), true},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto side : {GuardedBytes::Side::End, GuardedBytes::Side::Start}) {
            GuardedBytes bytes(c.bytes, side);
            auto decoder = openDecoder(bytes.data(), bytes.size());
            // Refusal must happen at open for the marked cases; the rest may refuse or decode, but
            // decoding must stop.
            if (c.mustRefuse) {
                EXPECT_EQ(decoder, nullptr);
                continue;
            }
            if (!decoder) continue;
            // Whatever damaged data decodes to, it ends; no kind here makes more than
            // 10 s from these few bytes.
            const std::size_t bound = 10 * static_cast<std::size_t>(decoder->rate());
            // Asking for one frame over the bound means an endless decode shows up as a failed
            // check instead of a hung test; decodeAll can overshoot by up to one 4096-frame block,
            // which the check also catches.
            auto pcm = decodeAll(*decoder, bound + 1);
            EXPECT_LE(pcm.size() / static_cast<std::size_t>(decoder->channels()), bound);
            // Once at its end the decoder must keep answering 0, even for a zero-frame read into a
            // null buffer.
            EXPECT_EQ(decoder->read(nullptr, 0), 0u);
        }
    }
}

}  // namespace
