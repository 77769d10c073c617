// The library on a backend without a sound server: its devices, and what a play, a stop and a
// volume change do to the frames its output pulls from the mixer, and what the output is told.
// Runs without any sound server.
#include "audiolib/null_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/library.h"
#include "audiolib/mp3_decoder.h"
#include "audiolib/stream.h"
#include "tests/audiolib/test_data.h"
#include "tests/audiolib/test_sounds.h"

using audiolib::Backend;
using audiolib::Library;
using audiolib::NullBackend;
using audiolib::NullOutput;
using audiolib_test::loadFixture;
using Event = audiolib::NullOutput::Event;

namespace {

// Every stream and output here is interleaved stereo, so a frame is two floats and frame f starts
// at sample f * kChannels.
constexpr int kChannels = 2;
// Gain changes and stops ramp over 4 ms.
constexpr std::size_t kRampFrames44k = 176;

// The clip as the mixer makes it alone at full volume: its stream pulled to its end.
std::vector<float> decodedAlone(const std::vector<std::uint8_t>& bytes, int rate) {
    // Pulls the stream in blocks of 4096 frames and keeps only the frames each pull returns. The
    // first short block marks the end. For a 10000-frame clip the pulls return 4096, 4096 and 1808
    // frames, giving 20000 samples.
    auto stream = audiolib::Stream::create(audiolib::openDecoder(bytes.data(), bytes.size()),
                                           audiolib::OutputFormat{rate, kChannels});
    std::vector<float> all, block(4096 * kChannels);
    for (;;) {
        const std::size_t got = stream->pull(block.data(), 4096);
        all.insert(all.end(), block.begin(), block.begin() + got * kChannels);
        if (got < 4096) return all;
    }
}

// Prefills the buffer with 1.0f, so any sample the output does not write stays non-zero and fails
// a later silent() check. The pull's "anything mixed" result is stored only when `mixed` is given.
std::vector<float> pull(NullOutput& output, std::size_t frames, bool* mixed = nullptr) {
    std::vector<float> out(frames * kChannels, 1.0f);
    const bool any = output.pull(out.data(), frames);
    if (mixed) *mixed = any;
    return out;
}

// Compares exactly against zero from sample `from` on. A `from` at or past the end yields true.
bool silent(const std::vector<float>& samples, std::size_t from = 0) {
    for (std::size_t i = from; i < samples.size(); ++i)
        if (samples[i] != 0.0f) return false;
    return true;
}

// Returns the output's notices in the order they were given. It also checks each one was given
// under the output's lock, using EXPECT so that collection goes on after a failure.
std::vector<Event> events(NullOutput& output) {
    std::vector<Event> all;
    for (const NullOutput::Notice& notice : output.notices()) {
        EXPECT_TRUE(notice.locked) << "told without the output's lock held";
        all.push_back(notice.event);
    }
    return all;
}

// library_ is declared after backend_, so it is built after it and destroyed before it. The
// library therefore never outlives the backend it is bound to.
class NullBackendLibrary : public ::testing::Test {
  protected:
    // Frees the library even when a test stopped early, so its output is released; the result is
    // ignored.
    void TearDown() override {
        int error = 0;
        library_.free(error);
    }
    // Initialises `device` and returns its output.
    NullOutput* open(int device = 1) {
        int error = 0;
        EXPECT_TRUE(library_.init(device, 44100, error)) << error;
        return backend_.newestOutput();
    }
    // Reads the whole in-memory clip from offset 0; a zero handle means the create failed.
    DWORD create(const std::vector<std::uint8_t>& bytes) {
        int error = 0;
        const DWORD handle = library_.createStream(bytes.data(), 0, bytes.size(), error);
        EXPECT_NE(handle, 0u) << error;
        return handle;
    }

    NullBackend backend_;
    Library library_{backend_};
};

TEST_F(NullBackendLibrary, PlayYieldsTheClipsDecodedFramesThenSilence) {
    const auto bytes = loadFixture("m1_44k_stereo_320.mp3");
    const std::vector<float> expected = decodedAlone(bytes, 44100);
    // The clip must be longer than half a second (22050 frames), so the exact comparison covers a
    // real stretch of sound.
    ASSERT_GT(expected.size(), 44100u * kChannels / 2);
    NullOutput* output = open();
    ASSERT_NE(output, nullptr);
    const DWORD handle = create(bytes);
    // Nothing plays before the play.
    bool mixed = true;
    EXPECT_TRUE(silent(pull(*output, 441, &mixed)));
    EXPECT_FALSE(mixed);
    int error = 0;
    ASSERT_TRUE(library_.play(handle, true, error));
    const std::size_t frames = expected.size() / kChannels;
    // Pulls 1000 frames past the clip's end to show that the mix stops exactly where the decoded
    // frames stop.
    const std::vector<float> got = pull(*output, frames + 1000, &mixed);
    EXPECT_TRUE(mixed);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    EXPECT_TRUE(silent(got, expected.size())) << "sound after the clip's end";
    EXPECT_TRUE(silent(pull(*output, 441, &mixed)));
    EXPECT_FALSE(mixed);
    // Played to its end, it plays again from the start.
    ASSERT_TRUE(library_.play(handle, false, error));
    const std::vector<float> again = pull(*output, 1000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), expected.begin()));
    // Each play started while nothing else sounded. The clip running out by itself adds no notice
    // of its own.
    EXPECT_EQ(events(*output), (std::vector<Event>{Event::PlayedAlone, Event::PlayedAlone}));
}

TEST_F(NullBackendLibrary, ClipsAreConvertedToTheSinksRate) {
    struct Case {
        const char* file;
        std::uint32_t sinkRate;
        int outputRate;
    };
    // A sink rate of 0 leaves the output at the requested 44100 Hz, while a 48000 Hz sink forces
    // 48000. The period is a tenth of a hundred of the rate, i.e. rate / 100: 441 or 480 frames.
    for (const Case c :
         {Case{"m2_22k_mono_80.mp3", 0, 44100}, Case{"m1_44k_vbr_xing.mp3", 48000, 48000},
          Case{"m25_11k_mono_24.mp3", 48000, 48000}}) {
        SCOPED_TRACE(c.file);
        NullBackend backend(NullBackend::Options{{}, c.sinkRate, false});
        Library library(backend);
        int error = 0;
        ASSERT_TRUE(library.init(1, 44100, error));
        int rate = 0, channels = 0, period = 0;
        ASSERT_TRUE(library.outputInfo(rate, channels, period));
        EXPECT_EQ(rate, c.outputRate);
        EXPECT_EQ(period, c.outputRate / 100);
        const auto bytes = loadFixture(c.file);
        const std::vector<float> expected = decodedAlone(bytes, c.outputRate);
        const DWORD handle = library.createStream(bytes.data(), 0, bytes.size(), error);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(library.play(handle, true, error));
        // The output is looked up after the play, from the local backend rather than the
        // fixture's.
        NullOutput* output = backend.newestOutput();
        ASSERT_NE(output, nullptr);
        const std::vector<float> got = pull(*output, expected.size() / kChannels);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
        EXPECT_TRUE(library.free(error));
        // A free must release the output, or the next iteration's backend check and init would see
        // a stale one.
        EXPECT_EQ(backend.newestOutput(), nullptr) << "the output outlived BASS_Free";
    }
}

TEST_F(NullBackendLibrary, StopFadesToSilenceAndTellsTheOutputOnlyWhenNothingElsePlays) {
    const auto bytes = loadFixture("m1_44k_stereo_320.mp3");
    const std::vector<float> expected = decodedAlone(bytes, 44100);
    NullOutput* output = open();
    const DWORD first = create(bytes);
    const DWORD second = create(bytes);
    int error = 0;
    ASSERT_TRUE(library_.play(first, true, error));
    // The first clip plays alone for 4410 frames (0.1 s at 44100 Hz).
    pull(*output, 4410);
    ASSERT_TRUE(library_.play(second, true, error));
    pull(*output, 4410);
    // The second goes on: the sound is the first one's fade over the second's frames.
    ASSERT_TRUE(library_.stop(first, error));
    // The second clip is now 4410 frames in. Past the first's fade, the mix must equal the
    // second's frames from 4410 on exactly. The first ramp frames are skipped because the fading
    // first clip is added there.
    std::vector<float> got = pull(*output, 4410);
    for (std::size_t i = kRampFrames44k * kChannels; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[4410 * kChannels + i]) << "at sample " << i;
    ASSERT_TRUE(library_.stop(second, error));
    bool mixed = false;
    // The second clip has played 8820 frames by now, which is why the fade below is bounded by its
    // frames from 8820 on.
    got = pull(*output, 4410, &mixed);
    EXPECT_TRUE(mixed) << "the fade";
    EXPECT_FALSE(silent(got));
    EXPECT_TRUE(silent(got, kRampFrames44k * kChannels)) << "sound after the fade";
    for (std::size_t i = 0; i < kRampFrames44k * kChannels; ++i)
        EXPECT_LE(std::abs(got[i]), std::abs(expected[8820 * kChannels + i]) + 1e-6f);
    EXPECT_TRUE(silent(pull(*output, 441, &mixed)));
    EXPECT_FALSE(mixed);
    // The second play sees the first still sounding. Stopping the first tells nothing because the
    // second plays on, and only stopping the last sounding stream gives Stopped.
    EXPECT_EQ(events(*output),
              (std::vector<Event>{Event::PlayedAlone, Event::PlayedBeside, Event::Stopped}));
}

TEST_F(NullBackendLibrary, VolumeScalesTheFramesAfterItsRamp) {
    const auto bytes = loadFixture("m1_44k_stereo_320.mp3");
    const std::vector<float> expected = decodedAlone(bytes, 44100);
    struct Case {
        float asked;
        float applied;
    };
    // Volumes are clamped to 0..1: 2.0 plays at full level and -1.0 plays silent.
    for (const Case c :
         {Case{0.25f, 0.25f}, Case{0.0f, 0.0f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE(c.asked);
        NullOutput* output = open();
        const DWORD handle = create(bytes);
        int error = 0;
        // A volume set before the play applies without a ramp, so even sample 0 is compared
        // exactly.
        ASSERT_TRUE(library_.setVolume(handle, 0.5f, error));
        ASSERT_TRUE(library_.play(handle, true, error));
        // A play starts straight at its volume.
        std::vector<float> got = pull(*output, 4410);
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i] * 0.5f) << "at sample " << i;
        ASSERT_TRUE(library_.setVolume(handle, c.asked, error));
        got = pull(*output, 4410);
        // The ramp frames after a change are skipped; from there on every sample is the clip
        // scaled by the clamped volume.
        for (std::size_t i = kRampFrames44k * kChannels; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[4410 * kChannels + i] * c.applied) << "at sample " << i;
        // A volume change on a stream that is not yet playing is told to the output too, and comes
        // before the play's notice.
        EXPECT_EQ(events(*output), (std::vector<Event>{Event::VolumeChanged, Event::PlayedAlone,
                                                       Event::VolumeChanged}));
        // Freeing each round makes the next open() initialise afresh on a new output with no
        // earlier notices.
        ASSERT_TRUE(library_.free(error));
    }
    int error = 0;
    open();
    const DWORD handle = create(bytes);
    // NaN is refused with an error rather than clamped like the out-of-range values above.
    EXPECT_FALSE(library_.setVolume(handle, std::nanf(""), error));
    EXPECT_EQ(error, BASS_ERROR_ILLPARAM);
}

TEST_F(NullBackendLibrary, DevicesAreNoSoundAndDefaultWithoutSinks) {
    BASS_DEVICEINFO info{};
    int error = 0;
    ASSERT_TRUE(library_.deviceInfo(0, &info, error));
    EXPECT_STREQ(info.name, "No sound");
    ASSERT_TRUE(library_.deviceInfo(1, &info, error));
    EXPECT_STREQ(info.name, "Default");
    // Without listed sinks, only "No sound" (device 0) and "Default" (device 1) exist; device 2 is
    // refused.
    EXPECT_EQ(info.flags, DWORD(BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT));
    EXPECT_FALSE(library_.deviceInfo(2, &info, error));
    EXPECT_EQ(error, BASS_ERROR_DEVICE);
    // "No sound" opens no output; "Default" opens one on the default sink.
    ASSERT_TRUE(library_.init(0, 44100, error));
    // Device 0 initialises successfully but opens no output.
    EXPECT_EQ(backend_.newestOutput(), nullptr);
    ASSERT_TRUE(library_.free(error));
    NullOutput* output = open(1);
    ASSERT_NE(output, nullptr);
    // An empty sink name means the output sits on the server's default sink.
    EXPECT_EQ(output->sink(), "");
    ASSERT_TRUE(library_.deviceInfo(1, &info, error));
    EXPECT_EQ(info.flags, DWORD(BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT | BASS_DEVICE_INIT));
}

TEST_F(NullBackendLibrary, ListedSinksOpenByNumberAndTheVirtualMicrophoneIsRefused) {
    // The flagged sink is listed second here, yet it becomes device 4 after "Sink B". It appears
    // under a fixed name and init refuses it. Device 5 does not exist.
    NullBackend backend(NullBackend::Options{{{"a", "Sink A", 48000, false},
                                              {"mic-mix", "Mixing", 48000, true},
                                              {"b", "Sink B", 22050, false}},
                                             0,
                                             false});
    Library library(backend);
    struct Case {
        int device;
        const char* name;
        const char* sink;  // nullptr: refused
        int rate;
    };
    for (const Case c : {Case{2, "Sink A", "a", 48000}, Case{3, "Sink B", "b", 22050},
                         Case{4, "虚拟麦克风", nullptr, 0}, Case{5, nullptr, nullptr, 0}}) {
        SCOPED_TRACE(c.device);
        BASS_DEVICEINFO info{};
        int error = 0;
        EXPECT_EQ(library.deviceInfo(c.device, &info, error), c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(info.name, c.name);
        }
        // All inits ask for 44100 Hz, but an opened output takes its sink's own rate (48000 or
        // 22050).
        const bool opened = library.init(c.device, 44100, error);
        EXPECT_EQ(opened, c.sink != nullptr);
        if (!opened) {
            EXPECT_EQ(error, BASS_ERROR_DEVICE);
            // A refused init leaves no output behind.
            EXPECT_EQ(backend.newestOutput(), nullptr);
            continue;
        }
        ASSERT_NE(backend.newestOutput(), nullptr);
        EXPECT_EQ(backend.newestOutput()->sink(), c.sink);
        int rate = 0, channels = 0, period = 0;
        ASSERT_TRUE(library.outputInfo(rate, channels, period));
        EXPECT_EQ(rate, c.rate);
        ASSERT_TRUE(library.free(error));
    }
}

TEST_F(NullBackendLibrary, FreedLibraryRefusesItsStreams) {
    const auto bytes = loadFixture("m1_44k_stereo_320.mp3");
    open();
    const DWORD handle = create(bytes);
    int error = 0;
    ASSERT_TRUE(library_.play(handle, true, error));
    ASSERT_TRUE(library_.free(error));
    // The free released the output and forgot every stream, so playing an old handle fails with
    // BASS_ERROR_INIT.
    EXPECT_EQ(backend_.newestOutput(), nullptr);
    EXPECT_FALSE(library_.play(handle, true, error));
    EXPECT_EQ(error, BASS_ERROR_INIT);
}

TEST(NullBackendClock, APlayRunsToItsEndAtTheOutputsPace) {
    // Only this test sets the last option. With it set, the output pulls by itself, runs while
    // something plays and stops once nothing does.
    NullBackend backend(NullBackend::Options{{}, 0, true});
    Library library(backend);
    int error = 0;
    ASSERT_TRUE(library.init(1, 44100, error));
    NullOutput* output = backend.newestOutput();
    ASSERT_NE(output, nullptr);
    const auto bytes = loadFixture("zeros261_m2_id3v1.mp3");
    const std::size_t frames = decodedAlone(bytes, 44100).size() / kChannels;
    const DWORD handle = library.createStream(bytes.data(), 0, bytes.size(), error);
    ASSERT_NE(handle, 0u);
    // An initialised output is not running until a play.
    EXPECT_FALSE(output->running());
    ASSERT_TRUE(library.play(handle, true, error));
    // Polls every 10 ms for up to 20 s, so a stuck output fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output->running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(output->running()) << "still playing";
    // Whole periods of 441 frames, the last one holding the clip's end.
    EXPECT_EQ(output->soundFrames(), frames / 441 * 441 + 441);
    EXPECT_TRUE(library.free(error));
}

}  // namespace

namespace {

// The default amplitude of 0.25 leaves headroom: with gain 2 and volume 0.25 a peak reaches only
// 0.125.
std::vector<std::uint8_t> flacTone(double amplitude = 0.25) {
    // FLAC 16-bit 44.1 kHz stereo.
    return audiolib_test::writeTone(audiolib_test::toneFiles()[5], 0.5, amplitude);
}

TEST_F(NullBackendLibrary, GainScalesTheSoundAheadOfItsVolume) {
    const auto bytes = flacTone();
    const std::vector<float> alone = decodedAlone(bytes, 44100);
    struct Case {
        float asked;
        float applied;
    };
    // Gains above Library::kMaxGain are cut to it and negative ones to 0.
    for (const Case c : {Case{2.0f, 2.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f},
                         Case{100.0f, Library::kMaxGain}, Case{-3.0f, 0.0f}}) {
        SCOPED_TRACE(c.asked);
        NullOutput* output = open();
        const DWORD handle = create(bytes);
        int error = 0;
        ASSERT_TRUE(library_.setGain(handle, c.asked, error));
        ASSERT_TRUE(library_.setVolume(handle, 0.25f, error));
        ASSERT_TRUE(library_.play(handle, true, error));
        const std::vector<float> got = pull(*output, 4410);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Gain and volume multiply the decoded sample and the result is clamped to full scale.
            // For example, 0.25 with gain 2 and volume 0.25 gives 0.125.
            const float expected = std::clamp(alone[i] * c.applied * 0.25f, -1.0f, 1.0f);
            ASSERT_EQ(got[i], expected) << "at sample " << i;
        }
        ASSERT_TRUE(library_.free(error));
    }
    int error = 0;
    open();
    const DWORD handle = create(bytes);
    EXPECT_FALSE(library_.setGain(handle, std::nanf(""), error));
    EXPECT_EQ(error, BASS_ERROR_ILLPARAM);
    // A handle this test never created is refused with BASS_ERROR_HANDLE.
    EXPECT_FALSE(library_.setGain(handle + 1, 1.0f, error));
    EXPECT_EQ(error, BASS_ERROR_HANDLE);
}

class FileStreams : public NullBackendLibrary {
  protected:
    // mkdtemp rewrites the X's in place, so `pattern` then holds the created directory's path.
    void SetUp() override {
        char pattern[] = "/tmp/sb-file-streams-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Frees the library before removing the directory that its file streams were read from.
        NullBackendLibrary::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return path;
    }
    std::string dir_;
};

TEST_F(FileStreams, AFilePlaysItsBytesFromTheOffsetGiven) {
    const auto bytes = flacTone();
    const std::vector<float> expected = decodedAlone(bytes, 44100);
    // 777 junk bytes of 0xAB come before the FLAC data, so offset 777 lands on its first byte. A
    // length of 0 reads to the end, while bytes.size() stops exactly at its end.
    std::vector<std::uint8_t> padded(777 + bytes.size(), 0xAB);
    std::copy(bytes.begin(), bytes.end(), padded.begin() + 777);
    struct Case {
        const char* what;
        std::string path;
        QWORD offset, length;
    } cases[] = {
        {"whole file", write("tone.flac", bytes), 0, 0},
        {"after junk, to the end", write("padded.bin", padded), 777, 0},
        {"after junk, its length", write("padded2.bin", padded), 777, bytes.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NullOutput* output = open();
        int error = 0;
        const DWORD handle = library_.createFileStream(c.path.c_str(), c.offset, c.length, error);
        ASSERT_NE(handle, 0u) << error;
        // The stream keeps what it read: the file may go.
        ::unlink(c.path.c_str());
        ASSERT_TRUE(library_.play(handle, true, error));
        const std::vector<float> got = pull(*output, expected.size() / kChannels);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
        ASSERT_TRUE(library_.free(error));
    }
}

TEST_F(FileStreams, WhatIsNoSoundFileIsRefused) {
    const std::string fifo = dir_ + "/fifo";
    // A FIFO with no writer; it must be refused, not waited on.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        QWORD offset;
        int error;
    } cases[] = {
        {"missing", dir_ + "/none.flac", 0, BASS_ERROR_FILEOPEN},
        {"directory", dir_, 0, BASS_ERROR_FILEOPEN},
        // Opened without blocking, and refused as no regular file.
        {"FIFO", fifo, 0, BASS_ERROR_FILEOPEN},
        {"empty", write("empty.flac", {}), 0, BASS_ERROR_FILEFORM},
        {"offset past the end", write("tone.flac", flacTone()), 1 << 20, BASS_ERROR_FILEFORM},
        {"text", write("text.mp3", {'n', 'o', '\n'}), 0, BASS_ERROR_FILEFORM},
        {"no name", "", 0, BASS_ERROR_ILLPARAM},
    };
    // One init serves all cases, because none of them creates a stream.
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int error = 0;
        EXPECT_EQ(library_.createFileStream(c.path.c_str(), c.offset, 0, error), 0u);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
