// The import of a user's own sound: what it accepts and stores (by content, in the folder of
// sounds, the original untouched), what it refuses with which message (nothing written), the
// gain it gives, and the entries of section 我的声音 in 配置.ini.
#include "audio/own_sounds.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/loudness_reference.h"
#include "audio/settings_file.h"
#include "base/gbk.h"
#include "tests/audiolib/test_sounds.h"
#include "tests/settings/test_files.h"

using audio::ImportRefusal;
using audiolib_test::toneFiles;
using audiolib_test::writeTone;
using settingstest::readFile;
using settingstest::TempDir;
using settingstest::writeFile;

namespace {

// Copies the tone's bytes into a std::string, so they can go through writeFile and be compared
// with what readFile gives back.
std::string asString(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// WAV 16-bit 44.1 kHz stereo, FLAC 16-bit, Vorbis, Opus (rows of toneFiles()).
const std::vector<std::size_t> kKinds = {0, 5, 7, 9};

// All four kinds go into one shared folder, and each source is written under a .mp3 name. Because
// extensions[i] pairs with kKinds[i], a WAV source must come out ending in .wav whatever its own
// name says.
TEST(OwnSoundImport, StoresTheBytesUnderANameFromTheirContent) {
    const char* extensions[] = {".wav", ".flac", ".ogg", ".opus"};
    TempDir dir;
    const std::string folder = dir.file("sounds");
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        const auto& kind = toneFiles()[kKinds[i]];
        SCOPED_TRACE(kind.name);
        const std::string bytes = asString(writeTone(kind, 2.0, 0.1));
        // A name that says another kind: the content decides.
        const std::string source = dir.file("tone" + std::to_string(i) + ".mp3");
        writeFile(source, bytes);
        ::chmod(source.c_str(), 0444);
        const auto result = audio::importSound(source, folder, audio::kBuiltInLoudness);
        ASSERT_EQ(result.refusal, ImportRefusal::None);
        EXPECT_TRUE(audio::isStoredName(result.sound.storedName)) << result.sound.storedName;
        EXPECT_TRUE(result.sound.storedName.ends_with(extensions[i])) << result.sound.storedName;
        // displayName gives back the source's stem ("tone0" to "tone3"), with neither the
        // extension nor the part taken from the content.
        EXPECT_EQ(audio::displayName(result.sound.storedName), "tone" + std::to_string(i));
        EXPECT_EQ(readFile(folder + "/" + result.sound.storedName), bytes);
        EXPECT_EQ(readFile(source), bytes);
        EXPECT_NEAR(result.measure.seconds(), 2.0, 0.05);
        // The gain that brings it to the clips' loudness, which its low peak allows.
        // Two decimals, as the entry keeps it.
        EXPECT_NEAR(result.sound.gainDb, audio::kBuiltInLoudness - result.measure.loudness, 0.01);
        // Checks that the gain is a whole number of hundredths: 3.25 dB times 100 is exactly 325,
        // while 3.257 would give 325.7 and fail.
        EXPECT_EQ(std::round(result.sound.gainDb * 100), result.sound.gainDb * 100);
        // The same sound again: the same file.
        const auto again = audio::importSound(source, folder, audio::kBuiltInLoudness);
        ASSERT_EQ(again.refusal, ImportRefusal::None);
        EXPECT_EQ(again.sound.storedName, result.sound.storedName);
    }
    // One file per kind, nothing else (no temporary left behind).
    std::size_t stored = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++stored;
    EXPECT_EQ(stored, kKinds.size());
}

TEST(OwnSoundImport, GainMeetsTheClipsLoudnessWithinThePeakCeiling) {
    const auto& kind = toneFiles()[5];  // FLAC
    TempDir dir;
    struct Case {
        const char* what;
        double amplitude;
        bool peakLimited;
    } cases[] = {
        {"quiet", 0.01, false},
        {"near the clips", 0.1, false},
        // A full-scale sine is louder than the clips but, brought down, far from the ceiling.
        {"loud", 0.99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = dir.file(std::string(c.what) + ".flac");
        writeFile(source, asString(writeTone(kind, 3.0, c.amplitude)));
        const auto result = audio::importSound(source, dir.file("sounds"), audio::kBuiltInLoudness);
        ASSERT_EQ(result.refusal, ImportRefusal::None);
        EXPECT_LE(result.measure.truePeak + result.sound.gainDb, audio::kTruePeakCeiling);
        EXPECT_NEAR(result.measure.loudness + result.sound.gainDb, audio::kBuiltInLoudness, 0.01);
        // Far from the ceiling: the sample peak's bound stands for the true peak.
        EXPECT_FALSE(result.measure.truePeakMeasured);
    }
    // Brought near the ceiling, the true peak is measured and limits the gain.
    {
        const std::string source = dir.file("near.flac");
        writeFile(source, asString(writeTone(kind, 3.0, 0.5)));
        // A reference of 5.0 asks for more gain than the 0.5-amplitude tone can take without
        // passing the ceiling. The true peak is then measured, and the gain ends within 0.02 dB
        // below kTruePeakCeiling.
        const auto result = audio::importSound(source, dir.file("sounds"), 5.0);
        ASSERT_EQ(result.refusal, ImportRefusal::None);
        EXPECT_TRUE(result.measure.truePeakMeasured);
        // For a plain sine, the true peak lies within 0.1 dB of the sample peak.
        EXPECT_NEAR(result.measure.truePeak, result.measure.samplePeak, 0.1);
        EXPECT_NEAR(result.measure.truePeak + result.sound.gainDb, audio::kTruePeakCeiling, 0.02);
        EXPECT_LE(result.measure.truePeak + result.sound.gainDb, audio::kTruePeakCeiling);
    }
    // A sound whose peaks stand far above its loudness: the ceiling wins.
    audio::SoundMeasure spiky;
    spiky.loudness = -40.0;
    spiky.truePeak = -3.0;
    // Loudness alone would ask for -16 - (-40) = 24 dB. The expected 2 dB instead puts the peak at
    // -3 + 2 = -1 dB, so here the peak sets the result.
    EXPECT_DOUBLE_EQ(audio::gainToReference(spiky, -16.0), 2.0);
    audio::SoundMeasure silent;
    silent.loudness = -HUGE_VAL;
    silent.truePeak = -HUGE_VAL;
    // Loudness and peak are both minus infinity, and the result is no gain at all rather than an
    // infinite one.
    EXPECT_DOUBLE_EQ(audio::gainToReference(silent, -16.0), 0.0);
    audio::SoundMeasure faint;
    faint.loudness = -70.0;
    faint.truePeak = -60.0;
    // The loudness asks for -16 - (-70) = 54 dB, and the peak at -60 does not stop it. The result
    // is therefore capped at kMaxGainDb.
    EXPECT_DOUBLE_EQ(audio::gainToReference(faint, -16.0), audio::kMaxGainDb);
}

// One source is built for each refusal: text under a sound name, half a FLAC, an empty file, a 1
// GiB sparse file, a FIFO, a directory, a path with ".." and a line break, an over-long tone, and
// a path that does not exist.
TEST(OwnSoundImport, RefusesWhatIsNoSoundWithOneMessageAndWritesNothing) {
    TempDir dir;
    const std::string folder = dir.file("sounds");
    const std::string flac = asString(writeTone(toneFiles()[5], 2.0, 0.1));
    writeFile(dir.file("text.mp3"), "This is no sound at all.\n");
    writeFile(dir.file("cut.flac"), flac.substr(0, flac.size() / 2));
    writeFile(dir.file("empty.wav"), "");
    { std::ofstream sparse(dir.file("huge.wav")); }
    // truncate extends the empty file to 1 GiB without writing any data. The size check alone must
    // therefore refuse it as TooLarge.
    ASSERT_EQ(::truncate(dir.file("huge.wav").c_str(), 1ll << 30), 0);
    // A FIFO has to be refused as NotRegularFile; a plain open for reading on it would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.mp3").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0700), 0);
    const std::string oddName = dir.file("a/../b\nc.mp3");
    writeFile(dir.file("b\nc.mp3"), "no sound\n");
    // Eleven minutes at the lowest rate: small, but too long.
    audiolib_test::ToneFile longKind{"long", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 8000, true};
    // 660 seconds of tone, more than the 10 minutes the TooLong message names.
    writeFile(dir.file("long.wav"), asString(writeTone(longKind, 660, 0.1)));
    struct Case {
        std::string path;
        ImportRefusal refusal;
        const char* inMessage;
    } cases[] = {
        {dir.file("text.mp3"), ImportRefusal::NoSound, "“text.mp3”无法播放"},
        {dir.file("cut.flac"), ImportRefusal::NoSound, "“cut.flac”无法播放"},
        {dir.file("empty.wav"), ImportRefusal::Empty, "“empty.wav”是空文件"},
        {dir.file("huge.wav"), ImportRefusal::TooLarge, "“huge.wav”超过 64 MB"},
        {dir.file("fifo.ogg"), ImportRefusal::NotRegularFile, "“fifo.ogg”不是普通文件"},
        {dir.file("folder.mp3"), ImportRefusal::NotRegularFile, "“folder.mp3”不是普通文件"},
        {oddName, ImportRefusal::NoSound, "“b?c.mp3”无法播放"},
        {dir.file("long.wav"), ImportRefusal::TooLong, "“long.wav”长于 10 分钟"},
        {dir.file("missing.wav"), ImportRefusal::Unreadable, "“missing.wav”无法读取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = audio::importSound(c.path, folder, audio::kBuiltInLoudness);
        EXPECT_EQ(result.refusal, c.refusal);
        // The name after the last '/'. For oddName that is "b\nc.mp3", and the expected message
        // shows the line break as '?'.
        const std::string name = c.path.substr(c.path.rfind('/') + 1);
        EXPECT_NE(audio::refusalMessage(result.refusal, name).find(c.inMessage), std::string::npos)
            << audio::refusalMessage(result.refusal, name);
        struct stat st {};
        // No refusal may create the folder of sounds, so stat on it must fail after every case.
        EXPECT_NE(::stat(folder.c_str(), &st), 0) << "the folder of sounds was made";
    }
}

// Accepted names have an optional stem and '.', then 16 lowercase hex digits, an optional
// "-number", a known extension, then '|' and a gain. Refused: "..", '/', '\\', a leading dot, a
// tab, uppercase hex, an unknown extension, an empty "-", a missing or non-numeric gain, and +99.
TEST(OwnSoundEntries, OnlyNamesTheImportGivesAreReadBack) {
    struct Case {
        const char* value;
        bool valid;
        const char* name;
        double gain;
    } cases[] = {
        {"0123456789abcdef.flac|+3.25", true, "0123456789abcdef.flac", 3.25},
        {"0123456789abcdef-2.opus|-12.00", true, "0123456789abcdef-2.opus", -12.0},
        {"0123456789abcdef.mp3|0", true, "0123456789abcdef.mp3", 0.0},
        {"../0123456789abcdef.mp3|0", false, "", 0},
        {"0123456789abcdef.mp3/../../x|0", false, "", 0},
        {"/etc/passwd|0", false, "", 0},
        {".0123456789abcdef.mp3|0", false, "", 0},
        {"0123456789ABCDEF.mp3|0", false, "", 0},
        {"0123456789abcdef.exe|0", false, "", 0},
        {"0123456789abcdef.mp3", false, "", 0},
        {"0123456789abcdef.mp3|", false, "", 0},
        {"0123456789abcdef.mp3|nan", false, "", 0},
        {"0123456789abcdef.mp3|3dB", false, "", 0},
        {"0123456789abcdef.mp3|+99", false, "", 0},
        {"我的笑声.0123456789abcdef.mp3|+1.5", true, "我的笑声.0123456789abcdef.mp3", 1.5},
        {"a-b.0123456789abcdef-12.wav|-1", true, "a-b.0123456789abcdef-12.wav", -1.0},
        {"..0123456789abcdef.mp3|0", false, "", 0},
        {"...0123456789abcdef.mp3|0", false, "", 0},
        {"x/.0123456789abcdef.mp3|0", false, "", 0},
        {"x\\y.0123456789abcdef.mp3|0", false, "", 0},
        {"a\tb.0123456789abcdef.mp3|0", false, "", 0},
        {"x0123456789abcdef.mp3|0", false, "", 0},
        {"x.0123456789abcdef-.mp3|0", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto sound = audio::parseEntry(c.value);
        ASSERT_EQ(sound.has_value(), c.valid);
        if (!sound) continue;
        EXPECT_EQ(sound->storedName, c.name);
        EXPECT_DOUBLE_EQ(sound->gainDb, c.gain);
        // The output of formatEntry must parse back to the same stored name.
        EXPECT_EQ(audio::parseEntry(audio::formatEntry(*sound))->storedName, c.name);
    }
}

// storedStem drops the directory part and the extension, turns the line break and '|' into '_',
// strips leading dots, and turns the four-byte character into '_'.
TEST(OwnSoundEntries, StoredNamesKeepTheUsersNameMadeSafe) {
    struct Case {
        const char* fileName;
        const char* stem;
    } cases[] = {
        {"笑声.mp3", "笑声"},
        {"../../etc/passwd", "passwd"},
        {"a\nb|c.flac", "a_b_c"},
        {"..hidden.wav", "hidden"},
        {".wav", ""},
        {"no extension", "no extension"},
        {"emoji \xF0\x9F\x98\x80.ogg", "emoji _"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string stem = audio::storedStem(c.fileName);
        EXPECT_EQ(stem, c.stem);
        // Each stem is joined to a fixed hex part. An empty stem gives a name with no leading '.',
        // and the name must pass isStoredName and give the stem back through displayName.
        const std::string name = (stem.empty() ? "" : stem + ".") + "0123456789abcdef.mp3";
        EXPECT_TRUE(audio::isStoredName(name)) << name;
        EXPECT_EQ(audio::displayName(name), stem);
    }
    // A 500-byte name is cut to at most kMaxStemBytes.
    EXPECT_LE(audio::storedStem(std::string(500, 'x') + ".mp3").size(), audio::kMaxStemBytes);
}

TEST(OwnSoundEntries, AreRememberedInTheirOwnSectionAndEveryOtherByteStays) {
    TempDir dir;
    const std::string ini = dir.file("配置.ini");
    const std::string before = "[设置]\r\n通道=3\r\n";
    writeFile(ini, base::gbk::fromUtf8(before));
    const audio::OwnSound sound{"0123456789abcdef.flac", -4.5};
    ASSERT_TRUE(audio::storeOwnSound(ini, 54, sound));
    ASSERT_TRUE(audio::storeOwnSound(ini, 7, {"掌声.fedcba9876543210.opus", 2.0}));
    // Both entries land in one new section after the existing bytes, in the order they were
    // stored, with the file's CRLF. Each gain carries a sign and two decimals: -4.5 becomes -4.50
    // and 2.0 becomes +2.00.
    EXPECT_EQ(readFile(ini), base::gbk::fromUtf8(before + "[我的声音]\r\n按钮54=" +
                                                 "0123456789abcdef.flac|-4.50\r\n按钮7=" +
                                                 "掌声.fedcba9876543210.opus|+2.00\r\n"));
    auto sounds = audio::readOwnSounds(ini);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds.at(54).storedName, "0123456789abcdef.flac");
    EXPECT_DOUBLE_EQ(sounds.at(54).gainDb, -4.5);
    // Only the key for 54 goes; the entry for 7 still reads back unchanged.
    ASSERT_TRUE(audio::forgetOwnSound(ini, 54));
    sounds = audio::readOwnSounds(ini);
    EXPECT_EQ(sounds.size(), 1u);
    ASSERT_EQ(sounds.count(7), 1u);
    EXPECT_EQ(sounds.at(7).storedName, "掌声.fedcba9876543210.opus");
    // A hand-edited entry that points out of the folder is no own sound.
    ASSERT_TRUE(audio::writeProfileString(ini, base::gbk::fromUtf8("我的声音"),
                                          base::gbk::fromUtf8("按钮8"), "../../x.mp3|0"));
    EXPECT_EQ(audio::readOwnSounds(ini).count(8), 0u);
}

}  // namespace
