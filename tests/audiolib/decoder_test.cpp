// Decoding from memory: every frame format and extra the program's clips use, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "audiolib/mp3_decoder.h"
#include "tests/audiolib/test_data.h"

using audiolib::Mp3Decoder;
using audiolib_test::decodeAll;
using audiolib_test::GuardedBytes;
using audiolib_test::loadFixture;
using audiolib_test::toneLevel;

namespace {

struct Clip {
    const char* file;
    int rate;
    int channels;
};

// Each is one second of a 1 kHz sine at half scale.
const Clip kClips[] = {
    {"m1_44k_stereo_128.mp3", 44100, 2},
    {"m1_44k_stereo_320.mp3", 44100, 2},
    {"m1_44k_joint_192.mp3", 44100, 2},
    {"m2_22k_mono_80.mp3", 22050, 1},
    {"m2_16k_mono_32.mp3", 16000, 1},
    {"m2_24k_stereo_64.mp3", 24000, 2},
    {"m25_11k_mono_24.mp3", 11025, 1},
    {"m1_44k_joint_info.mp3", 44100, 2},
    {"m1_44k_vbr_xing.mp3", 44100, 2},
    {"m25_11k_vbr_xing.mp3", 11025, 1},
    {"id3v23_m25_id3v1.mp3", 11025, 1},
    {"id3v24_info_id3v1.mp3", 44100, 2},
    {"id3v23_xing_id3v1.mp3", 11025, 1},
    {"zeros626_m1.mp3", 44100, 2},
    {"id3v23_zeros417_id3v1.mp3", 44100, 2},
    {"zeros261_m2_id3v1.mp3", 22050, 1},
    {"m1_id3v1.mp3", 44100, 2},
    {"truncated_m1.mp3", 44100, 2},
    {"truncated_m2.mp3", 22050, 1},
};

TEST(Mp3Decoder, DecodesEveryClipVariantToItsTone) {
    for (const Clip& clip : kClips) {
        for (auto side : {GuardedBytes::Side::End, GuardedBytes::Side::Start}) {
            SCOPED_TRACE(clip.file);
            auto file = loadFixture(clip.file);
            GuardedBytes bytes(file, side);
            auto decoder = Mp3Decoder::open(bytes.data(), bytes.size());
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->rate(), clip.rate);
            EXPECT_EQ(decoder->channels(), clip.channels);
            auto pcm = decodeAll(*decoder);
            double seconds = double(pcm.size()) / clip.channels / clip.rate;
            // Encoder delay and padding (up to about three frames) stay in where no Info/Xing
            // header tells them; a cut frame loses at most its own length.
            const double frame = (clip.rate >= 32000 ? 1152.0 : 576.0) / clip.rate;
            EXPECT_GT(seconds, 1.0 - frame - 0.001);
            EXPECT_LT(seconds, 1.0 + 3.5 * frame);
            for (int ch = 0; ch < clip.channels; ++ch) {
                double level = toneLevel(pcm, clip.channels, ch, clip.rate, 1000, 0.3, 0.7);
                EXPECT_NEAR(level, 0.5, 0.06) << "channel " << ch;
            }
            // Nothing but the tone: tags and zero runs are not played as sound.
            EXPECT_LT(toneLevel(pcm, clip.channels, 0, clip.rate, 3000, 0.3, 0.7), 0.01);
        }
    }
}

TEST(Mp3Decoder, InfoAndXingHeadersGiveTheExactLength) {
    for (const char* file : {"m1_44k_joint_info.mp3", "m1_44k_vbr_xing.mp3"}) {
        SCOPED_TRACE(file);
        auto bytes = loadFixture(file);
        auto decoder = Mp3Decoder::open(bytes.data(), bytes.size());
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->lengthFrames(), 44100);
        EXPECT_EQ(decodeAll(*decoder).size(), 44100u * 2);
    }
}

TEST(Mp3Decoder, RewindPlaysTheSameSamplesAgain) {
    auto bytes = loadFixture("id3v23_zeros417_id3v1.mp3");
    auto decoder = Mp3Decoder::open(bytes.data(), bytes.size());
    ASSERT_NE(decoder, nullptr);
    auto first = decodeAll(*decoder);
    EXPECT_EQ(decoder->read(nullptr, 0), 0u);
    ASSERT_TRUE(decoder->rewind());
    auto second = decodeAll(*decoder);
    EXPECT_EQ(first, second);
}

std::vector<std::uint8_t> regressionInput(const std::string& name) {
    const char* source = std::getenv("SB_SOURCE_DIR");
    const std::string path =
        std::string(source ? source : ".") + "/tests/fuzz/regressions/decoder/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing regression input " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pass after a rewind is the first again, sample for sample: streams with a seek index
// (VBRI) and a clip whose rounding used to differ after a rewind.
TEST(Mp3Decoder, EveryPassAfterARewindIsTheFirstAgain) {
    for (const char* name :
         {"vbri_header_second_pass_gave_another_length",
          "vbri_header_cut_second_pass_gave_another_length", "rewind_rounds_differently_11025hz"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = regressionInput(name);
        auto decoder = Mp3Decoder::open(bytes.data(), bytes.size());
        ASSERT_NE(decoder, nullptr);
        const int rate = decoder->rate();
        const int channels = decoder->channels();
        // As a stream does when it is made: the length first.
        const long long length = decoder->lengthFrames();
        // Read in blocks of the size the fuzz harness used on them.
        const std::size_t block = 1 + bytes[0] % 4 * 1024 + bytes[0] / 4;
        const std::vector<float> first = decodeAll(*decoder, block);
        ASSERT_FALSE(first.empty());
        for (int pass = 2; pass <= 3; ++pass) {
            ASSERT_TRUE(decoder->rewind()) << pass;
            EXPECT_EQ(decoder->lengthFrames(), length) << pass;
            EXPECT_EQ(decoder->rate(), rate);
            EXPECT_EQ(decoder->channels(), channels);
            const std::vector<float> again = decodeAll(*decoder, block);
            ASSERT_EQ(again.size(), first.size()) << pass;
            EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(float)), 0)
                << pass;
        }
    }
}

std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

struct BadInput {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool mustRefuse;  // holds no MPEG audio at all
};

std::vector<BadInput> badInputs() {
    std::vector<BadInput> cases;
    cases.push_back({"empty", {}, true});
    cases.push_back({"one byte", {0xFF}, true});
    cases.push_back({"zeros only", std::vector<std::uint8_t>(65536, 0), true});
    // A tag header that claims 256 MB, followed by a few bytes.
    std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    tag.resize(200, 0x55);
    cases.push_back({"ID3v2 longer than the data", tag, true});
    // The same lie in front of a real clip: the tag swallows it all.
    auto lying = tag;
    lying.resize(10);
    auto clip = loadFixture("m1_44k_stereo_128.mp3");
    lying.insert(lying.end(), clip.begin(), clip.end());
    cases.push_back({"ID3v2 longer than the clip behind it", lying, true});
    for (unsigned seed : {1u, 2u, 3u}) cases.push_back({"random", randomBytes(65536, seed), false});
    // A valid first frame header, then garbage.
    auto garbage = randomBytes(20000, 7);
    std::copy(clip.begin(), clip.begin() + 4, garbage.begin());
    cases.push_back({"header then garbage", garbage, false});
    // One whole frame, then garbage.
    auto frameThenGarbage = randomBytes(20000, 8);
    std::copy(clip.begin(), clip.begin() + 417, frameThenGarbage.begin());
    cases.push_back({"frame then garbage", frameThenGarbage, false});
    return cases;
}

TEST(Mp3Decoder, BadInputIsRefusedOrEndsWithoutReadingOutside) {
    for (const BadInput& input : badInputs()) {
        for (auto side : {GuardedBytes::Side::End, GuardedBytes::Side::Start}) {
            SCOPED_TRACE(input.name);
            GuardedBytes bytes(input.bytes, side);
            auto decoder = Mp3Decoder::open(bytes.data(), bytes.size());
            if (input.mustRefuse) {
                EXPECT_EQ(decoder, nullptr);
                continue;
            }
            if (!decoder) continue;
            // Whatever frames junk happens to hold, decoding ends within what the bytes can
            // carry (the smallest frame is 24 bytes for up to 1152 samples).
            const std::size_t bound = (input.bytes.size() / 24 + 2) * 1152;
            auto pcm = decodeAll(*decoder, bound + 1);
            EXPECT_LE(pcm.size() / decoder->channels(), bound);
            EXPECT_EQ(decoder->read(nullptr, 0), 0u);
        }
    }
}

}  // namespace
