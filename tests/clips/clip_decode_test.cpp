// Every clip through the program's own decoder: it decodes to its last whole frame at the
// catalogue's rate and channel count, starts and ends quietly, does not clip, and sits at the
// loudness of the rest of the set; the telling rows play for their stated time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audiolib/mp3_decoder.h"
#include "resources/store.h"
#include "tests/clips/clip_catalogue.h"

namespace {

using clips_test::CatalogueRow;

// The PCM holds interleaved samples. frames() counts samples per channel and gives 0 when there
// are no channels, which avoids a division by zero.
struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<float> pcm;  // interleaved
    std::size_t frames() const { return channels ? pcm.size() / channels : 0; }
};

// Returns an empty Decoded with rate 0 if the decoder cannot open. Otherwise it reads up to 4096
// frames per call until read returns 0, appending n × channels floats each time. The buffer holds
// at most two channels.
Decoded DecodeAll(resources::Bytes block) {
    Decoded d;
    auto decoder = audiolib::Mp3Decoder::open(block.data(), block.size());
    if (!decoder) return d;
    d.rate = decoder->rate();
    d.channels = decoder->channels();
    std::vector<float> buf(4096 * 2);
    for (;;) {
        const std::size_t n = decoder->read(buf.data(), 4096);
        if (n == 0) break;
        d.pcm.insert(d.pcm.end(), buf.begin(), buf.begin() + n * d.channels);
    }
    return d;
}

// Gated, K-weighted loudness (LUFS). A mono clip counts as played on both speakers.
double Loudness(const Decoded& d) {
    const double sr = d.rate;
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    const double pi = 3.14159265358979323846;
    // The first stage is a shelf filter from the prewarped tangent; every coefficient except the
    // unnormalized numerator is divided by a0.
    double k = std::tan(pi * 1681.974450955533 / sr);
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double q = 0.7071752369554196;
    double a0 = 1 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                       (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0,
                       (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / sr);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    // The second stage is a high-pass filter whose numerator is fixed at 1, -2, 1.
    const Biquad highpass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};

    const std::size_t n = d.frames();
    // Subblocks are 100 ms long, for example 4410 frames at 44100 Hz. Any partial subblock at the
    // end is dropped.
    const std::size_t step = static_cast<std::size_t>(sr * 0.1);
    std::vector<double> sub(n / step, 0.0);
    for (int c = 0; c < d.channels; ++c) {
        // Each filter keeps its two past inputs in z[0] and z[1] and its two past outputs in z[2]
        // and z[3]. The state is zeroed for each channel.
        double s[2][4] = {};
        for (std::size_t i = 0; i < sub.size() * step; ++i) {
            double x = d.pcm[i * d.channels + c];
            int f = 0;
            for (const Biquad& b : {shelf, highpass}) {
                double* z = s[f++];
                const double y = b.b0 * x + b.b1 * z[0] + b.b2 * z[1] - b.a1 * z[2] - b.a2 * z[3];
                z[1] = z[0];
                z[0] = x;
                z[3] = z[2];
                z[2] = y;
                x = y;
            }
            // Squared output is summed per subblock over all channels. Mono is doubled so it
            // counts as played on both speakers.
            sub[i / step] += x * x * (d.channels == 1 ? 2.0 : 1.0);
        }
    }
    std::vector<double> blocks;
    // Each block is four consecutive subblocks, 400 ms long and overlapping the next by 75%, taken
    // as a mean square per frame. A clip under 0.4 s yields no blocks.
    for (std::size_t i = 0; i + 4 <= sub.size(); ++i)
        blocks.push_back((sub[i] + sub[i + 1] + sub[i + 2] + sub[i + 3]) / (4.0 * step));
    // The floor keeps log10 away from zero, so silence reads about -120.7.
    auto lufs = [](double z) { return -0.691 + 10 * std::log10(std::max(z, 1e-12)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double z : blocks) {
            if (lufs(z) > gate) {
                sum += z;
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    };
    // The absolute gate at -70 comes first, then a relative gate 10 below the loudness of the
    // blocks that passed it. With no passing blocks, the mean is 0 and the floor applies.
    const double relative = lufs(gatedMean(-70)) - 10;
    return lufs(gatedMean(relative));
}

// Scans [from, to) and clamps it to the PCM size, so a range past the end yields 0.
double Peak(const std::vector<float>& pcm, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < to && i < pcm.size(); ++i) p = std::max(p, std::fabs(pcm[i]));
    return p;
}

// Keeps only rows whose button is its own block, so each distinct clip decodes once and button 41
// is skipped.
std::vector<CatalogueRow> Blocks() {
    std::vector<CatalogueRow> rows;
    for (const CatalogueRow& r : clips_test::ReadCatalogue()) {
        if (r.button == r.block) rows.push_back(r);
    }
    return rows;
}

class ClipDecodeTest : public ::testing::TestWithParam<CatalogueRow> {};

TEST_P(ClipDecodeTest, DecodesToItsEndEvenly) {
    const CatalogueRow& row = GetParam();
    const resources::Bytes block = resources::ClipBlock(row.button).content();
    const clips_test::BlockLayout layout = clips_test::ReadLayout(block);
    ASSERT_TRUE(layout.first.has_value());
    const Decoded d = DecodeAll(block);
    // These ASSERTs stop the test early, because the frame counts and the 2 ms edge below depend
    // on the rate and the channel count.
    ASSERT_EQ(d.rate, row.rate);
    ASSERT_EQ(d.channels, row.mode == "mono" ? 1 : 2);

    // Every whole audio frame comes out (the Xing/Info frame plays nothing, and with it the
    // decoder may drop its own 529-sample delay); a cut-short last frame adds nothing.
    const std::size_t spf = layout.first->samples;
    const std::size_t audioFrames = layout.wholeFrames - (layout.tag.empty() ? 0 : 1);
    // For example, 100 audio frames at MPEG-1 should give 115200 frames, and anything from 114671
    // to 115200 passes.
    const std::size_t expected = audioFrames * spf;
    EXPECT_LE(d.frames(), expected);
    EXPECT_GE(d.frames() + 529, expected);

    // Nothing clicks at either end, nothing clips, and it is as loud as the rest of the set.
    const std::size_t edge = static_cast<std::size_t>(d.rate * 0.002) * d.channels;
    EXPECT_LT(Peak(d.pcm, 0, edge), 0.01);
    EXPECT_LT(Peak(d.pcm, d.pcm.size() - edge, d.pcm.size()), 0.01);
    const double peak = Peak(d.pcm, 0, d.pcm.size());
    EXPECT_LT(peak, 1.0);
    EXPECT_GT(peak, 0.1);
    // Loudness must be within 2.5 of -16 LUFS.
    EXPECT_NEAR(Loudness(d), -16.0, 2.5);
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, ClipDecodeTest, ::testing::ValuesIn(Blocks()),
                         [](const ::testing::TestParamInfo<CatalogueRow>& info) {
                             // Test names use the block number, which is the same as the button
                             // number for every row kept.
                             return "Clip" + std::to_string(info.param.block);
                         });

struct Telling {
    int button;
    double seconds;
};

class TellingPlayTimeTest : public ::testing::TestWithParam<Telling> {};

TEST_P(TellingPlayTimeTest, PlaysWithinTenPercent) {
    const Telling& t = GetParam();
    const Decoded d = DecodeAll(resources::ClipBlock(t.button).content());
    ASSERT_GT(d.rate, 0);
    // Duration is taken from the decoded frames only. A 10% tolerance gives 17.2 ± 1.72 s for
    // button 1.
    const double seconds = static_cast<double>(d.frames()) / d.rate;
    EXPECT_NEAR(seconds, t.seconds, t.seconds * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Telling, TellingPlayTimeTest,
                         ::testing::Values(Telling{1, 17.2}, Telling{5, 1.7}, Telling{14, 3.0},
                                           Telling{32, 66.7}, Telling{46, 0.6}, Telling{49, 23.5},
                                           Telling{57, 3.9}),
                         [](const ::testing::TestParamInfo<Telling>& info) {
                             return "Button" + std::to_string(info.param.button);
                         });

}  // namespace
