/*
 * Reads the clip catalogue TSV into rows, and reads the MPEG audio layout of a block without going
 * through the program's decoder. ReadCatalogue finds each field by the column name in the header
 * line, so the order of columns in the file does not matter. ReadLayout skips an ID3v2 tag and any
 * zero bytes after it, and sets aside a trailing ID3v1 tag. It then looks for a Xing or Info
 * marker in the first frame and walks from frame to frame with ParseHeader, where each header's
 * size is the step to the next header. The tests compare the two results.
 */
#include "tests/clips/clip_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clips_test {

// googletest calls this to name a failing parameter, so a row shows as its button label rather
// than as raw bytes.
void PrintTo(const CatalogueRow& row, std::ostream* os) { *os << "按钮" << row.button; }

namespace {

// Splits on every separator, keeping empty fields in the middle. A trailing separator yields no
// last empty field, so "a\tb\t" gives two items.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, sep)) out.push_back(item);
    return out;
}

}  // namespace

std::vector<CatalogueRow> ReadCatalogue() {
    // Paths are relative to the working directory when SB_SOURCE_DIR is unset.
    const char* src = std::getenv("SB_SOURCE_DIR");
    std::string path = std::string(src ? src : ".") + "/resources/tools/clips/catalogue.tsv";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    // The first line holds the column names that every later lookup goes by.
    std::getline(in, line);
    const std::vector<std::string> head = Split(line, '\t');
    std::vector<CatalogueRow> rows;
    while (std::getline(in, line)) {
        // Blank lines are skipped, so a trailing newline or a gap between rows adds no row.
        if (line.empty()) continue;
        const std::vector<std::string> cols = Split(line, '\t');
        // Looks up a field by its header name. It throws when the header lacks the name, or when
        // this row is too short to reach that column.
        auto col = [&](const char* name) -> const std::string& {
            for (std::size_t i = 0; i < head.size(); ++i) {
                if (head[i] == name && i < cols.size()) return cols[i];
            }
            throw std::runtime_error(std::string("catalogue lacks column ") + name);
        };
        CatalogueRow r;
        r.button = std::stoi(col("button"));
        r.block = std::stoi(col("block"));
        r.caption = col("caption");
        r.bytes = std::stoul(col("bytes"));
        const std::string& format = col("format");  // e.g. MPEG-2.5/11025
        const std::size_t slash = format.find('/');
        // "MPEG-2.5/11025" has its slash at index 8, so this takes the 3 characters from index 5
        // ("2.5"), and the rate is "11025".
        r.version = format.substr(5, slash - 5);
        r.rate = std::stoi(format.substr(slash + 1));
        r.mode = col("mode");
        const std::string& br = col("bitrate");
        // "VBR 32-96" sets vbrLow to 32 and vbrHigh to 96 and leaves bitrate at 0. That 0 is what
        // the tests read as VBR.
        if (br.rfind("VBR ", 0) == 0) {
            const std::size_t dash = br.find('-');
            r.vbrLow = std::stoi(br.substr(4, dash - 4));
            r.vbrHigh = std::stoi(br.substr(dash + 1));
        } else {
            r.bitrate = std::stoi(br);
        }
        const std::string& v2 = col("id3v2");
        if (v2 != "-") {
            // Any value starting "2.4" counts as major version 4, and any other value as 3.
            r.id3v2Major = v2.rfind("2.4", 0) == 0 ? 4 : 3;
            // A colon at index 3 marks an exact size, and any other character there marks an
            // approximate one. The size is read from index 4 onward.
            r.id3v2Exact = v2[3] == ':';
            r.id3v2Size = std::stoul(v2.substr(4));
        }
        r.zeroRun = std::stoul(col("zero_run"));
        r.xing = col("xing") == "-" ? "" : col("xing");
        r.id3v1 = col("id3v1") == "1";
        r.cutLast = col("cut_last") == "1";
        r.seconds = std::stod(col("seconds"));
        rows.push_back(r);
    }
    return rows;
}

std::optional<FrameHeader> ParseHeader(Bytes data, std::size_t pos) {
    // Needs four bytes at pos, so a position at or near the end yields nothing rather than reading
    // past the span.
    if (pos + 4 > data.size()) return std::nullopt;
    const std::uint32_t h = (std::uint32_t{data[pos]} << 24) |
                            (std::uint32_t{data[pos + 1]} << 16) |
                            (std::uint32_t{data[pos + 2]} << 8) | data[pos + 3];
    // The top 11 bits of a frame header are all ones.
    if ((h >> 21) != 0x7FF) return std::nullopt;
    const int versionBits = (h >> 19) & 3;
    const int layerBits = (h >> 17) & 3;
    const int bitrateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    // Reserved version, any layer other than Layer III, free-format or invalid bitrate index, and
    // reserved sample-rate index are all rejected as no frame.
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3) {
        return std::nullopt;
    }
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kMpeg1[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                   112, 128, 160, 192, 224, 256, 320};
    static const int kMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    FrameHeader f;
    const bool mpeg1 = versionBits == 3;
    f.version = mpeg1 ? "1" : versionBits == 2 ? "2" : "2.5";
    // The version bits index the rate table directly: 0 is MPEG-2.5, 2 is MPEG-2 and 3 is MPEG-1.
    // Row 1 is never reached because version 1 was rejected above.
    f.rate = kRates[versionBits][rateIndex];
    f.bitrate = mpeg1 ? kMpeg1[bitrateIndex] : kMpeg2[bitrateIndex];
    const int modeBits = (h >> 6) & 3;
    static const char* const kModes[4] = {"stereo", "joint", "dual", "mono"};
    f.mode = kModes[modeBits];
    f.samples = mpeg1 ? 1152 : 576;
    const int padding = (h >> 9) & 1;
    // At 128 kbps and 44100 Hz: 144 × 128000 / 44100 = 417 in integer division, so the frame is
    // 417 bytes, or 418 with the padding bit set.
    f.size = static_cast<std::size_t>((mpeg1 ? 144 : 72) * f.bitrate * 1000 / f.rate + padding);
    const bool mono = modeBits == 3;
    // The side-information length decides where a Xing or Info marker sits, right after the 4-byte
    // header.
    f.sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return f;
}

BlockLayout ReadLayout(Bytes block) {
    BlockLayout l;
    std::size_t pos = 0;
    // The ID3v2 body length is stored in four bytes of 7 bits each. For example, bytes 0, 0, 8, 0
    // give 8 × 128 = 1024, so the tag is 1034 bytes.
    if (block.size() >= 10 && std::memcmp(block.data(), "ID3", 3) == 0) {
        l.id3v2Major = block[3];
        const std::size_t body = (std::size_t{block[6]} << 21) | (std::size_t{block[7]} << 14) |
                                 (std::size_t{block[8]} << 7) | block[9];
        const bool footer = (block[5] & 0x10) != 0;
        // The footer flag adds a second 10 bytes after the body. Frames are looked for only after
        // the whole tag.
        l.id3v2Size = 10 + body + (footer ? 10 : 0);
        pos = l.id3v2Size;
    }
    // Counts the zero bytes between the tag (or the start of the block) and the first frame.
    while (pos < block.size() && block[pos] == 0) {
        ++pos;
        ++l.zeroRun;
    }
    l.firstFrame = pos;
    std::size_t end = block.size();
    // An ID3v1 tag is the last 128 bytes, and is recognized only when those bytes start with
    // "TAG". It is cut off so the frame walk stops before it.
    if (end >= 128 && std::memcmp(block.data() + end - 128, "TAG", 3) == 0) {
        l.id3v1 = true;
        end -= 128;
    }
    l.first = ParseHeader(block, pos);
    // With no header at the first frame position, the layout keeps clean false and has no frames.
    if (!l.first) return l;
    const std::size_t tagAt = pos + 4 + l.first->sideInfo;
    if (tagAt + 4 <= end) {
        const std::string tag(reinterpret_cast<const char*>(block.data() + tagAt), 4);
        if (tag == "Xing" || tag == "Info") l.tag = tag;
    }
    // Each header's size is the step to the next. A header that fails to parse stops the walk with
    // clean left false.
    while (pos < end) {
        const std::optional<FrameHeader> f = ParseHeader(block, pos);
        if (!f) return l;
        // A frame that runs past the end is recorded as cut short. It adds no bitrate and no whole
        // frame, but the block still counts as clean.
        if (pos + f->size > end) {
            l.cutBytes = end - pos;
            l.clean = true;
            return l;
        }
        l.bitrates.push_back(f->bitrate);
        l.maxFrameSize = std::max(l.maxFrameSize, f->size);
        ++l.wholeFrames;
        pos += f->size;
    }
    // True when the last whole frame ends exactly at the end, or at the start of the ID3v1 tag.
    l.clean = pos == end;
    return l;
}

}  // namespace clips_test
