// The exported functions' contract on the "no sound" device: initialisation, stream handles,
// refusal of stale handles, error codes, and reads confined to the given bytes.
#include <gtest/gtest.h>

#include <set>

#include "bass.h"
#include "tests/audiolib/test_data.h"

using audiolib_test::GuardedBytes;
using audiolib_test::loadFixture;

namespace {

// Each test starts with no output initialised. TearDown calls BASS_Free so that a test which stops
// at a failed assertion does not leave the next test with an initialised output.
class BassApi : public ::testing::Test {
  protected:
    void SetUp() override { clip_ = loadFixture("id3v23_zeros417_id3v1.mp3"); }
    void TearDown() override { BASS_Free(); }
    // Makes a stream from memory (the first argument) over all of clip_: offset 0, length the
    // clip's size. clip_ is a member, so its bytes outlive every stream a test makes from it.
    HSTREAM create() { return BASS_StreamCreateFile(1, clip_.data(), 0, clip_.size(), 0); }
    std::vector<std::uint8_t> clip_;
};

// Before BASS_Init, making a stream and calling BASS_Free both fail with BASS_ERROR_INIT. Each
// error code is checked right after the call that set it.
TEST_F(BassApi, StreamsNeedAnInitialisedOutput) {
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// A second Init with no Free in between fails with BASS_ERROR_ALREADY. After Free, the same device
// opens again.
TEST_F(BassApi, InitTwiceIsRefusedUntilFree) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
}

// Device 0 is the "No sound" device (see the last test). It still hands out a real handle and
// accepts play, volume, a second play, stop and free.
TEST_F(BassApi, NoSoundDeviceMakesAndPlaysStreams) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    HSTREAM h = create();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_TRUE(BASS_StreamFree(h));
}

TEST_F(BassApi, EveryClipVariantMakesAStream) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    for (const char* file : {"m1_44k_stereo_320.mp3", "m2_22k_mono_80.mp3", "m2_16k_mono_32.mp3",
                             "m2_24k_stereo_64.mp3", "m25_11k_mono_24.mp3", "m1_44k_vbr_xing.mp3",
                             "id3v23_xing_id3v1.mp3", "id3v24_info_id3v1.mp3", "zeros626_m1.mp3",
                             "zeros261_m2_id3v1.mp3", "truncated_m2.mp3"}) {
        SCOPED_TRACE(file);
        // Each fixture is loaded anew and its stream is freed before the vector goes out of scope
        // at the end of the iteration.
        auto bytes = loadFixture(file);
        HSTREAM h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
        EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
        EXPECT_TRUE(BASS_ChannelPlay(h, 1));
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

// Three kinds of dead handle: 0, one freed explicitly, and one never freed but released with the
// output by BASS_Free. After the re-Init, none of them may act on the live stream.
TEST_F(BassApi, ZeroFreedAndOldHandlesAreRefused) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    HSTREAM freed = create();
    HSTREAM old = create();
    ASSERT_TRUE(BASS_StreamFree(freed));
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    HSTREAM live = create();
    ASSERT_NE(live, 0u);
    for (HSTREAM h : {HSTREAM(0), freed, old}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(BASS_ChannelPlay(h, 1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f));
        EXPECT_FALSE(BASS_ChannelStop(h));
        EXPECT_FALSE(BASS_StreamFree(h));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    // The refusals had no effect on the live stream.
    EXPECT_TRUE(BASS_ChannelPlay(live, 1));
    EXPECT_TRUE(BASS_StreamFree(live));
}

TEST_F(BassApi, HandlesAreDistinctAndNonZero) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    std::set<HSTREAM> seen;
    for (int i = 0; i < 500; ++i) {
        HSTREAM h = create();
        ASSERT_NE(h, 0u);
        // insert(...).second is false when the handle was already in the set. Freeing every odd
        // one (i % 2) also checks that a freed handle is not handed out again.
        EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
        if (i % 2) BASS_StreamFree(h);
    }
}

TEST_F(BassApi, BadArgumentsAreRefused) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    // 4096 zero bytes hold no MPEG frame, so they fail with BASS_ERROR_FILEFORM rather than with a
    // parameter error like the cases below.
    std::vector<std::uint8_t> zeros(4096, 0);
    struct Case {
        const char* what;
        BOOL mem;
        const void* ptr;
        QWORD offset, length;
        int error;
    } cases[] = {
        {"no MPEG audio", 1, zeros.data(), 0, zeros.size(), BASS_ERROR_FILEFORM},
        {"null pointer", 1, nullptr, 0, 100, BASS_ERROR_ILLPARAM},
        {"zero length", 1, clip_.data(), 0, 0, BASS_ERROR_ILLPARAM},
        // A negative 32-bit count widened with its sign.
        {"negative length", 1, clip_.data(), 0, QWORD(std::int64_t(-5)), BASS_ERROR_ILLPARAM},
        {"not from memory", 0, "clip.mp3", 0, 0, BASS_ERROR_FILEOPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BASS_StreamCreateFile(c.mem, c.ptr, c.offset, c.length, 0), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    HSTREAM h = create();
    // The handle is valid and only the attribute number 99 is refused, so the error is
    // BASS_ERROR_ILLTYPE rather than BASS_ERROR_HANDLE.
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, 99, 1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(BassApi, ReadsOnlyTheRangeGivenByOffsetAndLength) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    // The clip sits between junk; the range handed over is exactly the clip.
    std::vector<std::uint8_t> junk(3000, 0xFF);
    std::vector<std::uint8_t> all = junk;
    all.insert(all.end(), clip_.begin(), clip_.end());
    // The clip ends the buffer, so any read past offset plus length leaves the bytes GuardedBytes
    // hands over.
    GuardedBytes bytes(all, GuardedBytes::Side::End);
    // Offset 3000 (junk.size()) skips every 0xFF byte, and the length is exactly clip_.size(), so
    // the range ends at the buffer's end.
    HSTREAM h = BASS_StreamCreateFile(1, bytes.data(), junk.size(), clip_.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    // A range of junk only holds no audio.
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, junk.size(), 0), 0u);
}

// Device 1000 lies beyond the list, so both GetDeviceInfo and Init refuse it with
// BASS_ERROR_DEVICE, and neither needs an initialised output. Device 0 is listed as "No sound" and
// enabled.
TEST_F(BassApi, DeviceNumbersBeyondTheListAreRefused) {
    BASS_DEVICEINFO info{};
    EXPECT_FALSE(BASS_GetDeviceInfo(1000, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(1000, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    EXPECT_TRUE(info.flags & BASS_DEVICE_ENABLED);
}

}  // namespace
