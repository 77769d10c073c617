#pragma once
// The clip catalogue (resources/tools/clips/catalogue.tsv) and a small reader of MPEG audio
// block layout (tags, zero run, frame headers), written apart from the decoder on purpose.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace clips_test {

using Bytes = std::span<const std::uint8_t>;

struct CatalogueRow {
    int button = 0;
    int block = 0;  // the clip file the button plays (28 for 按钮41)
    std::string caption;
    std::size_t bytes = 0;
    std::string version;  // "1", "2" or "2.5"
    int rate = 0;
    std::string mode;  // "joint", "mono" or "stereo"
    int bitrate = 0;   // kbps; 0 for a VBR stream
    int vbrLow = 0;
    int vbrHigh = 0;
    int id3v2Major = 0;         // 0: none, 3 or 4
    std::size_t id3v2Size = 0;  // exact, or about that size when !id3v2Exact
    bool id3v2Exact = false;
    std::size_t zeroRun = 0;
    std::string xing;  // "", "Xing" or "Info"
    bool id3v1 = false;
    bool cutLast = false;
    double seconds = 0;
};

void PrintTo(const CatalogueRow& row, std::ostream* os);

// All 90 rows, read from the source tree (SB_SOURCE_DIR).
std::vector<CatalogueRow> ReadCatalogue();

struct FrameHeader {
    std::string version;
    int rate = 0;
    int bitrate = 0;  // kbps
    std::string mode;
    int samples = 0;       // per frame
    std::size_t size = 0;  // bytes, padding included
    std::size_t sideInfo = 0;
};

std::optional<FrameHeader> ParseHeader(Bytes data, std::size_t pos);

struct BlockLayout {
    int id3v2Major = 0;
    std::size_t id3v2Size = 0;
    std::size_t zeroRun = 0;
    std::size_t firstFrame = 0;
    std::optional<FrameHeader> first;
    std::string tag;            // "Xing", "Info" or "" in the first frame
    std::vector<int> bitrates;  // of every whole frame
    std::size_t wholeFrames = 0;
    std::size_t cutBytes = 0;  // bytes of a last frame cut short, 0 if none
    bool id3v1 = false;
    bool clean = false;  // frames follow each other to the end without a gap
    std::size_t maxFrameSize = 0;
};

BlockLayout ReadLayout(Bytes block);

}  // namespace clips_test
