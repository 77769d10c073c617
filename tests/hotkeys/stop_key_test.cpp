// The stop key: the stored text read as a key number, and its registration after F1 to F12
// from a real 配置.ini in a run directory.

#include "hotkeys/stop_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/stop_key.h"
#include "app/watched_keys.h"
#include "audio/clip_player.h"
#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"
#include "ui/clip_buttons.h"

namespace hotkeys {
namespace {

struct SettingCase {
    const char* text;
    int key;
};

TEST(StopKey, StoredTextToKey) {
    const SettingCase cases[] = {
        {"", 19},     {"19", 19},    {"0", 0},     {"145", 145}, {" 20 ", 20},        {"\t7", 7},
        {"255", 255}, {"256", 19},   {"1000", 19}, {"-1", 19},   {"-19", 19},         {"+5", 19},
        {"abc", 19},  {"12abc", 19}, {"1 2", 19},  {"0x13", 19}, {"99999999999", 19},
    };
    for (const SettingCase& c : cases) EXPECT_EQ(stopKeyFromSetting(c.text), c.key) << c.text;
}

// Runs `text` as 配置.ini content (GBK bytes) through the start-up registration.
class StopKeyStartUp : public testing::Test {
  protected:
    static HotkeyService::Options noTimer() {
        HotkeyService::Options options;
        options.pollTimerStarter = [](int) {};
        return options;
    }
    void SetUp() override {
        char dir[] = "/tmp/sb_stop_key_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The key codes in the table after F1 to F12 and the stop key are registered.
    std::vector<std::int32_t> registerWith(const char* settings) {
        if (settings) std::ofstream(dir_ + "/配置.ini", std::ios::binary) << settings;
        for (int key = 112; key <= 123; ++key)
            service_.RegisterHotkey([](std::int32_t) {}, key, 0, 0, 0);
        app::registerStopKey(service_, dir_, player_);
        std::vector<std::int32_t> codes;
        for (const HotkeyEntry& e : service_.table().entries)
            if (e.id > 1000012) codes.push_back(e.keyCode);
        return codes;
    }
    std::string dir_;
    HotkeyService service_{nullptr, noTimer()};
    // Registration only: no action runs, so the library is never bound.
    audio::bass::Binding library_{""};
    audio::ClipPlayer player_{library_};
};

// GBK: [设置] 停止键 通道
#define SECTION "[\xC9\xE8\xD6\xC3]\r\n"
#define STOP_KEY "\xCD\xA3\xD6\xB9\xBC\xFC"
#define DEVICE "\xCD\xA8\xB5\xC0"

TEST_F(StopKeyStartUp, NoFileMeansPause) {
    EXPECT_EQ(registerWith(nullptr), std::vector<std::int32_t>{19});
    EXPECT_EQ(service_.table().entries.back().id, 1000013);
}
TEST_F(StopKeyStartUp, FileWithoutTheKeyMeansPause) {
    EXPECT_EQ(registerWith(SECTION DEVICE "=2\r\n"), std::vector<std::int32_t>{19});
}
TEST_F(StopKeyStartUp, StoredKeyIsRegistered) {
    EXPECT_EQ(registerWith(SECTION DEVICE "=2\r\n" STOP_KEY "=145\r\n"),
              std::vector<std::int32_t>{145});
}
TEST_F(StopKeyStartUp, ZeroTurnsItOff) {
    EXPECT_EQ(registerWith(SECTION STOP_KEY "=0\r\n"), std::vector<std::int32_t>{});
}
TEST_F(StopKeyStartUp, BadValueMeansPause) {
    EXPECT_EQ(registerWith(SECTION STOP_KEY "=256\r\n"), std::vector<std::int32_t>{19});
}
TEST_F(StopKeyStartUp, KeyInAnotherSectionDoesNotCount) {
    EXPECT_EQ(registerWith("[other]\r\n" STOP_KEY "=0\r\n"), std::vector<std::int32_t>{19});
}

// What a source that asks the desktop for each key (its shortcuts portal) is given: each key
// once, the F-keys with their buttons' captions, the stop key as 停止; a stop key that is an
// F-key takes that key's entry, and so its words.
TEST_F(StopKeyStartUp, KeysTheDesktopIsAskedFor) {
    struct Case {
        const char* settings;
        int stopKey;  // 0: off
        std::size_t count;
    };
    const Case cases[] = {{nullptr, 19, 13},
                          {SECTION STOP_KEY "=145\r\n", 145, 13},
                          {SECTION STOP_KEY "=0\r\n", 0, 12},
                          {SECTION STOP_KEY "=116\r\n", 116, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        std::filesystem::remove(dir_ + "/配置.ini");
        if (c.settings) std::ofstream(dir_ + "/配置.ini", std::ios::binary) << c.settings;
        HotkeyService service(nullptr, noTimer());
        registerFunctionKeys(service, [](int) {});
        const std::int32_t stopId = app::registerStopKey(service, dir_, player_);
        const std::vector<WatchedKey> keys = app::watchedKeys(service.table(), stopId);
        ASSERT_EQ(keys.size(), c.count);
        for (std::size_t i = 0; i < 12; ++i) {
            const FunctionKeyBinding& binding = kFunctionKeyBindings[i];
            EXPECT_EQ(keys[i].virtualKey, binding.keyCode);
            const std::string words =
                binding.keyCode == c.stopKey ? "停止" : ui::findClipButton(binding.button)->caption;
            EXPECT_EQ(keys[i].words, words) << binding.keyCode;
            EXPECT_FALSE(keys[i].words.empty());
        }
        if (c.count == 13) {
            EXPECT_EQ(keys[12].virtualKey, c.stopKey);
            EXPECT_EQ(keys[12].words, "停止");
        }
    }
}

}  // namespace
}  // namespace hotkeys
