// Every clip block of the store against its catalogue row: the first frame header after the
// tags and zero run, the VBR header, the tags, the zero run, the frame run to the end and the
// byte length; then the totals of the whole set and the telling rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/store.h"
#include "tests/clips/clip_catalogue.h"

namespace {

using clips_test::BlockLayout;
using clips_test::CatalogueRow;
using clips_test::ReadLayout;

// Reads the catalogue once per process through a function-local static and shares it between the
// instantiation below and CatalogueHasEveryButtonOnce. A missing file throws at the first call,
// which happens while the test suites are being instantiated.
const std::vector<CatalogueRow>& Catalogue() {
    static const std::vector<CatalogueRow> rows = clips_test::ReadCatalogue();
    return rows;
}

// Gives the store's bytes for a button's clip. Two buttons can get back the same data pointer,
// which the test for buttons 28 and 41 relies on.
resources::Bytes BlockOf(int button) { return resources::ClipBlock(button).content(); }

class ClipBlockTest : public ::testing::TestWithParam<CatalogueRow> {};

// Runs once per catalogue row and compares what ReadLayout finds in the block with that row, field
// by field.
TEST_P(ClipBlockTest, MatchesCatalogue) {
    const CatalogueRow& row = GetParam();
    const resources::Bytes block = BlockOf(row.button);
    const BlockLayout l = ReadLayout(block);

    EXPECT_EQ(l.id3v2Major, row.id3v2Major);
    // The tag size is compared exactly only when the catalogue marks it exact. An approximate size
    // gets the tolerance check further down.
    if (row.id3v2Major != 0 && row.id3v2Exact) {
        EXPECT_EQ(l.id3v2Size, row.id3v2Size);
    }
    EXPECT_EQ(l.zeroRun, row.zeroRun);
    // This is an ASSERT, not an EXPECT, because every later check dereferences l.first.
    ASSERT_TRUE(l.first.has_value()) << "no frame header at byte " << l.firstFrame;
    EXPECT_EQ(l.first->version, row.version);
    EXPECT_EQ(l.first->rate, row.rate);
    EXPECT_EQ(l.first->mode, row.mode);
    EXPECT_EQ(l.tag, row.xing);
    EXPECT_EQ(l.id3v1, row.id3v1);
    // ReadLayout also sets clean when the last frame runs past the end, so a cut-short frame
    // passes here and is checked on its own on the next line.
    EXPECT_TRUE(l.clean) << "frames lose sync before the end";
    EXPECT_EQ(l.cutBytes != 0, row.cutLast);
    // minmax_element on an empty vector returns end(), and dereferencing end() is undefined, so an
    // empty frame list has to stop the test here.
    ASSERT_FALSE(l.bitrates.empty());
    const auto [lo, hi] = std::minmax_element(l.bitrates.begin(), l.bitrates.end());
    // A constant-bitrate row needs the first frame, the slowest frame and the fastest frame all at
    // one rate. A VBR row (bitrate 0) needs the frame range to span exactly vbrLow to vbrHigh.
    if (row.bitrate != 0) {
        EXPECT_EQ(l.first->bitrate, row.bitrate);
        EXPECT_EQ(*lo, row.bitrate);
        EXPECT_EQ(*hi, row.bitrate);
    } else {
        EXPECT_EQ(*lo, row.vbrLow);
        EXPECT_EQ(*hi, row.vbrHigh);
    }
    // Exact where a padded ID3v2 tag or a cut-short frame leaves room, else within a frame.
    const bool room = row.cutLast || (row.id3v2Major != 0 && !row.id3v2Exact);
    if (room) {
        EXPECT_EQ(block.size(), row.bytes);
    } else {
        // Both sizes are cast to long before subtracting, because size_t subtraction would wrap
        // when the block is smaller. For example, 6659 against 6700 gives -41 here, which labs
        // turns into 41.
        const long diff = static_cast<long>(block.size()) - static_cast<long>(row.bytes);
        EXPECT_LT(std::labs(diff), static_cast<long>(l.maxFrameSize));
    }
    if (row.id3v2Major != 0 && !row.id3v2Exact) {
        EXPECT_LT(std::labs(static_cast<long>(l.id3v2Size) - static_cast<long>(row.id3v2Size)),
                  static_cast<long>(l.maxFrameSize));
    }
    // The playing time the frames hold, against the catalogue (the tag frame plays nothing).
    const double seconds = static_cast<double>(l.wholeFrames - (l.tag.empty() ? 0 : 1)) *
                           l.first->samples / l.first->rate;
    // At MPEG-1 and 44100 Hz, a frame plays 1152/44100 ≈ 0.0261 s, so 900 audio frames come to
    // about 23.5 s. The 0.1 s tolerance is just under four such frames.
    EXPECT_NEAR(seconds, row.seconds, 0.1);
}

// Test names are Button plus the button number, so a failure names the button directly.
INSTANTIATE_TEST_SUITE_P(AllButtons, ClipBlockTest, ::testing::ValuesIn(Catalogue()),
                         [](const ::testing::TestParamInfo<CatalogueRow>& info) {
                             return "Button" + std::to_string(info.param.button);
                         });

// A set of distinct numbers with 90 members whose smallest is 1 and largest is 90 must hold every
// integer from 1 to 90.
TEST(ClipBlocks, CatalogueHasEveryButtonOnce) {
    std::set<int> buttons;
    for (const CatalogueRow& row : Catalogue()) buttons.insert(row.button);
    EXPECT_EQ(buttons.size(), 90u);
    EXPECT_EQ(*buttons.begin(), 1);
    EXPECT_EQ(*buttons.rbegin(), 90);
}

// Equal data pointers mean the store hands out one block for both buttons. With 90 buttons and 89
// distinct start pointers, only one pair can share a block, and that pair is 28 and 41.
TEST(ClipBlocks, Buttons28And41ShareOneBlockAndNoOthersDo) {
    const resources::Bytes a = BlockOf(28);
    const resources::Bytes b = BlockOf(41);
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.size(), b.size());
    std::set<const std::uint8_t*> starts;
    for (int button = 1; button <= 90; ++button) starts.insert(BlockOf(button).data());
    EXPECT_EQ(starts.size(), 89u);
}

// The clip-format list, counted from the blocks themselves: frame formats, channel modes and
// bitrates over the 90 buttons, the extras over the 89 distinct blocks.
TEST(ClipBlocks, SetMatchesTheFormatList) {
    std::map<std::string, int> formats, modes;
    // minCbr starts above any table bitrate and maxCbr starts at zero, so the first
    // constant-bitrate block sets both.
    int cbr128 = 0, cbr192 = 0, vbr = 0, minCbr = 1000, maxCbr = 0;
    int id3v2 = 0, id3v24 = 0, id3v1 = 0, zeroRuns = 0, xing = 0, cut = 0;
    std::size_t smallest = SIZE_MAX, largest = 0;
    std::set<std::size_t> runSizes;
    for (int button = 1; button <= 90; ++button) {
        const resources::Bytes block = BlockOf(button);
        const BlockLayout l = ReadLayout(block);
        ASSERT_TRUE(l.first.has_value()) << button;
        formats["MPEG-" + l.first->version + "/" + std::to_string(l.first->rate)]++;
        modes[l.first->mode]++;
        const auto [lo, hi] = std::minmax_element(l.bitrates.begin(), l.bitrates.end());
        // A block counts as VBR as soon as any two whole frames differ in bitrate. Otherwise its
        // single bitrate is counted and widens the CBR range.
        if (*lo != *hi) {
            ++vbr;
        } else {
            cbr128 += *lo == 128;
            cbr192 += *lo == 192;
            minCbr = std::min(minCbr, *lo);
            maxCbr = std::max(maxCbr, *lo);
        }
        if (button == 41) continue;  // the block of 按钮28, counted once below
        // Tag, zero-run, size and marker counts below cover the 89 distinct blocks, because button
        // 41 was skipped just above.
        id3v2 += l.id3v2Major != 0;
        id3v24 += l.id3v2Major == 4;
        id3v1 += l.id3v1;
        if (l.zeroRun != 0) {
            ++zeroRuns;
            runSizes.insert(l.zeroRun);
        }
        xing += !l.tag.empty();
        cut += l.cutBytes != 0;
        smallest = std::min(smallest, block.size());
        largest = std::max(largest, block.size());
    }
    // The five format counts add up to 90 buttons: 63 + 15 + 7 + 3 + 2. The mode counts also add
    // up to 90: 41 + 37 + 12.
    EXPECT_EQ(formats, (std::map<std::string, int>{{"MPEG-1/44100", 63},
                                                   {"MPEG-2/22050", 15},
                                                   {"MPEG-2.5/11025", 7},
                                                   {"MPEG-2/16000", 3},
                                                   {"MPEG-2/24000", 2}}));
    EXPECT_EQ(modes, (std::map<std::string, int>{{"joint", 41}, {"mono", 37}, {"stereo", 12}}));
    // 43 + 22 + 4 = 69, so the other 21 buttons are constant-bitrate at rates between 24 and 320
    // kbps.
    EXPECT_EQ(cbr128, 43);
    EXPECT_EQ(cbr192, 22);
    EXPECT_EQ(vbr, 4);
    EXPECT_EQ(minCbr, 24);
    EXPECT_EQ(maxCbr, 320);
    EXPECT_EQ(id3v2, 19);
    EXPECT_EQ(id3v24, 1);
    EXPECT_EQ(id3v1, 33);
    EXPECT_EQ(zeroRuns, 8);
    EXPECT_EQ(runSizes, (std::set<std::size_t>{261, 417, 626}));
    EXPECT_EQ(xing, 8);
    EXPECT_EQ(cut, 27);
    // The smallest and largest sizes match the byte counts of buttons 46 and 32 in the telling
    // rows.
    EXPECT_EQ(smallest, 6659u);
    EXPECT_EQ(largest, 1071690u);
}

// A hand-written copy of a catalogue row for the clips that set the extremes of the format list,
// checked without the catalogue's tolerances.
struct TellingRow {
    int button;
    std::string version;
    int bitrate;  // 0: VBR
    int vbrLow, vbrHigh;
    int rate;
    std::string mode;
    int id3v2Major;
    std::size_t id3v2Size;
    std::size_t zeroRun;
    std::string tag;
    bool id3v1;
    std::size_t bytes;
};

// Lets googletest print a parameter as its button label instead of dumping the struct's bytes.
void PrintTo(const TellingRow& row, std::ostream* os) { *os << "按钮" << row.button; }

class TellingRowTest : public ::testing::TestWithParam<TellingRow> {};

// Checks more strictly than MatchesCatalogue: the ID3v2 size must match exactly, and no last frame
// may be cut short.
TEST_P(TellingRowTest, IsExactlyAsGiven) {
    const TellingRow& t = GetParam();
    const resources::Bytes block = BlockOf(t.button);
    const BlockLayout l = ReadLayout(block);
    ASSERT_TRUE(l.first.has_value());
    EXPECT_EQ(l.first->version, t.version);
    EXPECT_EQ(l.first->rate, t.rate);
    EXPECT_EQ(l.first->mode, t.mode);
    const auto [lo, hi] = std::minmax_element(l.bitrates.begin(), l.bitrates.end());
    if (t.bitrate != 0) {
        EXPECT_EQ(*lo, t.bitrate);
        EXPECT_EQ(*hi, t.bitrate);
    } else {
        EXPECT_EQ(*lo, t.vbrLow);
        EXPECT_EQ(*hi, t.vbrHigh);
    }
    EXPECT_EQ(l.id3v2Major, t.id3v2Major);
    EXPECT_EQ(l.id3v2Size, t.id3v2Size);
    EXPECT_EQ(l.zeroRun, t.zeroRun);
    EXPECT_EQ(l.tag, t.tag);
    EXPECT_EQ(l.id3v1, t.id3v1);
    EXPECT_EQ(l.cutBytes, 0u);
    const long diff = static_cast<long>(block.size()) - static_cast<long>(t.bytes);
    EXPECT_LT(std::labs(diff), static_cast<long>(l.maxFrameSize));
}

// Button 57 is the only VBR row here. Its frames run from 32 to 96 kbps, and it carries a Xing
// marker.
INSTANTIATE_TEST_SUITE_P(
    Telling, TellingRowTest,
    ::testing::Values(
        TellingRow{1, "1", 320, 0, 0, 44100, "stereo", 0, 0, 0, "", false, 689291},
        TellingRow{5, "2.5", 24, 0, 0, 11025, "mono", 3, 2446, 0, "", true, 7746},
        TellingRow{14, "1", 192, 0, 0, 44100, "stereo", 0, 0, 626, "", false, 72724},
        TellingRow{32, "1", 128, 0, 0, 44100, "stereo", 3, 4096, 417, "", true, 1071690},
        TellingRow{46, "2", 80, 0, 0, 22050, "mono", 0, 0, 261, "", true, 6659},
        TellingRow{49, "1", 128, 0, 0, 44100, "joint", 4, 1108, 0, "Info", true, 377398},
        TellingRow{57, "2.5", 0, 32, 96, 11025, "mono", 3, 4352, 0, "Xing", true, 42479}),
    [](const ::testing::TestParamInfo<TellingRow>& info) {
        return "Button" + std::to_string(info.param.button);
    });

}  // namespace
