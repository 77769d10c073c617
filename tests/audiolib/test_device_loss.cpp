// An output device that goes away: listed but gone by the time it is chosen, or removed while
// a stream plays on it. Unloads and restores "Test Sink B" on the test audio server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bass.h"
#include "tests/audiolib/test_data.h"

using audiolib_test::loadFixture;

namespace {

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool sinkBExists() {
    return shell("pactl list short sinks").find("test_sink_b") != std::string::npos;
}

void unloadSinkB() {
    std::string modules = shell("pactl list short modules");
    std::size_t at = modules.find("sink_name=test_sink_b");
    if (at == std::string::npos) return;
    std::size_t line = modules.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    shell("pactl unload-module " + modules.substr(line, modules.find('\t', line) - line));
}

void restoreSinkB() {
    if (sinkBExists()) return;
    shell(
        "pactl load-module module-null-sink sink_name=test_sink_b rate=48000 "
        "\"sink_properties='device.description=\\\"Test Sink B\\\"'\" >/dev/null");
}

int deviceNumber(const char* name) {
    BASS_DEVICEINFO info{};
    for (DWORD i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, name) == 0) return int(i);
    return -1;
}

class DeviceLoss : public ::testing::Test {
  protected:
    void SetUp() override {
        restoreSinkB();
        ASSERT_TRUE(sinkBExists());
    }
    void TearDown() override {
        BASS_Free();
        restoreSinkB();
    }
};

TEST_F(DeviceLoss, ADeviceGoneSinceTheListingCannotBeInitialised) {
    int b = deviceNumber("Test Sink B");
    ASSERT_GE(b, 2);
    unloadSinkB();
    ASSERT_FALSE(sinkBExists());
    EXPECT_FALSE(BASS_Init(b, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    // Nothing was initialised: streams are refused, and another device still opens.
    auto clip = loadFixture("tone_3s.mp3");
    EXPECT_EQ(BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0), 0u);
    EXPECT_TRUE(BASS_Init(deviceNumber("Test Sink A"), 44100, 0, nullptr, nullptr));
}

TEST_F(DeviceLoss, RemovingTheDeviceWhileAStreamPlaysBreaksNothing) {
    ASSERT_TRUE(BASS_Init(deviceNumber("Test Sink B"), 44100, 0, nullptr, nullptr));
    auto clip = loadFixture("tone_3s.mp3");
    HSTREAM h = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unloadSinkB();
    ASSERT_FALSE(sinkBExists());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The handle stays valid until freed; the output can be released and opened elsewhere.
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_Init(deviceNumber("Test Sink A"), 44100, 0, nullptr, nullptr));
}

}  // namespace
