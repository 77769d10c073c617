// The real program under a real X server: a user's own key set on a clip button as a user sets
// it (XTest right click on the button, the menu entry by keyboard, the key pressed into the
// capture dialog), then pressed through XTest while another client has the focus or the window
// is hidden, with the plays seen in the recording audio library's log. Kept over a restart,
// cleared, moved from another button after a question, refused for the program's own keys,
// cancelled by Escape.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/focus_holder.h"
#include "tests/support/program_runner.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;

namespace {

// 按钮<n> in GBK, as 配置.ini holds it.
std::string gbkButton(int n) { return "\xB0\xB4\xC5\xA5" + std::to_string(n); }
const std::string kKeysSection = "[\xBF\xEC\xBD\xDD\xBC\xFC]";  // [快捷键]

using testsupport::FocusHolder;

// Two clip buttons on the first page that no F-key plays.
constexpr int kButton = 13;
constexpr int kOther = 14;

class OwnKeysEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X server";
        run.link(testsupport::buildDir() + "/tests/recording_audiolib/librecording_bass.so",
                 ".bass.so");
        // [设置] 通道=1: must stay as it is.
        std::ofstream(run.path("配置.ini"), std::ios::binary) << kSettings;
        start();
    }
    void TearDown() override { run.kill(); }

    void start() {
        ASSERT_TRUE(run.start({{"SB_BASS_LOG", run.path("bass.log")}}));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << run.stderrText();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }
    void restart() {
        run.kill();
        window = 0;
        start();
    }

    std::string settings() const {
        std::ifstream in(run.path("配置.ini"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> streamsMade() {
        std::ifstream log(run.path("bass.log"));
        std::vector<std::string> made;
        for (std::string line; std::getline(log, line);) {
            std::istringstream words(line);
            std::string call, mem, bytes;
            words >> call >> mem >> bytes;
            if (call == "BASS_StreamCreateFile") made.push_back(bytes);
        }
        return made;
    }
    std::vector<std::string> waitForStreams(std::size_t count, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        auto made = streamsMade();
        while (made.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            made = streamsMade();
        }
        return made;
    }
    // The clips a chord plays: the keys down in order, up in reverse.
    std::vector<std::string> playedBy(std::initializer_list<const char*> chord) {
        const std::size_t before = streamsMade().size();
        for (const char* key : chord) x.keyDown(key);
        std::this_thread::sleep_for(40ms);
        for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) x.keyUp(*key);
        const auto made = waitForStreams(before + 1, 1500ms);
        std::this_thread::sleep_for(150ms);
        const auto all = streamsMade();
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    std::pair<int, int> centreOf(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        EXPECT_EQ(row.page, 0) << row.name;
        return {originX + row.left + 36, originY + 5 + row.top + 16};
    }
    std::string clipOfClick(int number) {
        const auto [cx, cy] = centreOf(number);
        const std::size_t before = streamsMade().size();
        x.click(cx, cy);
        const auto made = waitForStreams(before + 1, 2s);
        EXPECT_EQ(made.size(), before + 1) << "the click on 按钮" << number << " played nothing";
        return made.size() > before ? made[before] : "";
    }
    // Opens the button's menu and picks the entry `fromBottom` places above its end (1: the
    // last), by keyboard: the menu holds the keyboard while it is open.
    void chooseFromMenu(int number, int fromBottom) {
        const auto [cx, cy] = centreOf(number);
        x.click(cx, cy, 3);
        std::this_thread::sleep_for(400ms);
        for (int i = 0; i < fromBottom; ++i) x.key("Up");
        x.key("Return");
        std::this_thread::sleep_for(200ms);
    }
    // "设置快捷键…", the last entry of a button without a key and the one before "清除快捷键".
    unsigned long openCapture(int number, bool hasKey) {
        chooseFromMenu(number, hasKey ? 2 : 1);
        const unsigned long dialog = x.findWindow("设置快捷键", 3000);
        EXPECT_NE(dialog, 0u) << "no capture dialog";
        std::this_thread::sleep_for(200ms);
        return dialog;
    }
    bool closes(unsigned long w) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (x.isViewable(w) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return !x.isViewable(w);
    }
    // Presses the chord into the open capture dialog.
    void typeChord(std::initializer_list<const char*> chord) {
        for (const char* key : chord) {
            x.keyDown(key);
            std::this_thread::sleep_for(30ms);
        }
        for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) x.keyUp(*key);
        std::this_thread::sleep_for(200ms);
    }
    // Sets the chord on the button through the menu and the capture dialog.
    void setKey(int number, std::initializer_list<const char*> chord, bool hasKey = false) {
        const unsigned long dialog = openCapture(number, hasKey);
        ASSERT_NE(dialog, 0u);
        typeChord(chord);
        ASSERT_TRUE(closes(dialog)) << "the capture dialog is still open";
    }
    bool waitForSettings(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (settings().find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return settings().find(text) != std::string::npos;
    }
    void hideWindow() {
        XUnmapWindow(x.display(), window);
        x.sync();
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (x.isViewable(window) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(x.isViewable(window));
    }

    static inline const std::string kSettings = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=1\r\n";
    testsupport::X11Client x;
    testsupport::ProgramRunner run;
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

TEST_F(OwnKeysEndToEnd, SetThroughTheMenuPlaysUnfocusedAndHiddenAndLeavesTheFKeysAlone) {
    const std::string clip = clipOfClick(kButton);
    const std::string f5Clip = clipOfClick(20);
    const std::string f1Clip = clipOfClick(3);
    ASSERT_NE(clip, f5Clip);
    setKey(kButton, {"Control_L", "Shift_L", "F5"});
    ASSERT_TRUE(waitForSettings(kKeysSection + "\r\n" + gbkButton(kButton) + "=Ctrl+Shift+F5\r\n"))
        << settings();
    EXPECT_EQ(settings().rfind(kSettings, 0), 0u) << "[设置] changed";

    {
        FocusHolder other;
        ASSERT_TRUE(other.hasFocus());
        EXPECT_EQ(playedBy({"Control_L", "Shift_L", "F5"}), std::vector<std::string>{clip});
        EXPECT_EQ(playedBy({"F5"}), std::vector<std::string>{f5Clip});
        EXPECT_EQ(playedBy({"Control_L", "F5"}), std::vector<std::string>{});
        EXPECT_EQ(playedBy({"Control_L", "Shift_L", "Alt_L", "F5"}), std::vector<std::string>{});
        EXPECT_EQ(playedBy({"F1"}), std::vector<std::string>{f1Clip});
    }
    hideWindow();
    EXPECT_EQ(playedBy({"Shift_L", "Control_L", "F5"}), std::vector<std::string>{clip});
}

// (The log tells clips apart by where their bytes lie, which differs from run to run.)
TEST_F(OwnKeysEndToEnd, KeptOverARestartThenClearedThroughTheMenu) {
    setKey(kButton, {"Alt_L", "k"});
    ASSERT_TRUE(waitForSettings(gbkButton(kButton) + "=Alt+K\r\n")) << settings();
    restart();
    const std::string clip = clipOfClick(kButton);
    EXPECT_EQ(playedBy({"Alt_L", "k"}), std::vector<std::string>{clip});

    chooseFromMenu(kButton, 1);  // 清除快捷键, the last entry once the button has a key
    ASSERT_TRUE(waitForSettings(gbkButton(kButton) + "=\r\n")) << settings();
    EXPECT_EQ(playedBy({"Alt_L", "k"}), std::vector<std::string>{});
    restart();
    EXPECT_EQ(playedBy({"Alt_L", "k"}), std::vector<std::string>{});
    // The menu of a button without a key ends in 设置快捷键… again.
    setKey(kButton, {"Alt_L", "k"});
    const std::string again = clipOfClick(kButton);
    EXPECT_EQ(playedBy({"Alt_L", "k"}), std::vector<std::string>{again});
}

TEST_F(OwnKeysEndToEnd, AKeyOfAnotherButtonMovesOnlyAfterTheQuestionIsAnsweredYes) {
    const std::string clip = clipOfClick(kButton);
    const std::string otherClip = clipOfClick(kOther);
    setKey(kButton, {"Control_L", "Shift_L", "F5"});
    ASSERT_TRUE(waitForSettings(gbkButton(kButton) + "=Ctrl+Shift+F5\r\n")) << settings();

    // No, the default: it stays.
    setKey(kOther, {"Control_L", "Shift_L", "F5"});
    unsigned long question = x.findWindow("按钮快捷键", 3000);
    ASSERT_NE(question, 0u) << "no question";
    std::this_thread::sleep_for(200ms);
    x.key("Return");
    ASSERT_TRUE(closes(question));
    EXPECT_EQ(playedBy({"Control_L", "Shift_L", "F5"}), std::vector<std::string>{clip});
    EXPECT_EQ(settings().find(gbkButton(kOther) + "="), std::string::npos);

    // Yes: it moves.
    setKey(kOther, {"Control_L", "Shift_L", "F5"});
    question = x.findWindow("按钮快捷键", 3000);
    ASSERT_NE(question, 0u) << "no question";
    std::this_thread::sleep_for(200ms);
    x.key("y");
    ASSERT_TRUE(closes(question));
    ASSERT_TRUE(waitForSettings(gbkButton(kOther) + "=Ctrl+Shift+F5\r\n")) << settings();
    EXPECT_NE(settings().find(gbkButton(kButton) + "=\r\n"), std::string::npos) << settings();
    EXPECT_EQ(playedBy({"Control_L", "Shift_L", "F5"}), std::vector<std::string>{otherClip});
}

// The program's own keys are refused with a warning, nothing changes, and the key pressed into
// the dialog plays nothing.
TEST_F(OwnKeysEndToEnd, TheProgramsOwnKeysAreRefused) {
    for (const char* key : {"F1", "F12", "Pause"}) {
        SCOPED_TRACE(key);
        const std::size_t before = streamsMade().size();
        setKey(kButton, {key});
        const unsigned long warning = x.findWindow("按钮快捷键", 3000);
        ASSERT_NE(warning, 0u) << "no warning";
        std::this_thread::sleep_for(200ms);
        x.key("Return");
        ASSERT_TRUE(closes(warning));
        EXPECT_EQ(streamsMade().size(), before) << "the key pressed for the dialog played";
    }
    EXPECT_EQ(settings(), kSettings);
    EXPECT_EQ(playedBy({"F1"}).size(), 1u);
}

TEST_F(OwnKeysEndToEnd, EscapeCancelsTheCapture) {
    const unsigned long dialog = openCapture(kButton, false);
    ASSERT_NE(dialog, 0u);
    // A modifier alone does not end it.
    typeChord({"Control_L"});
    EXPECT_TRUE(x.isViewable(dialog));
    typeChord({"Escape"});
    ASSERT_TRUE(closes(dialog));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(settings(), kSettings);
    EXPECT_EQ(playedBy({"Control_L"}), std::vector<std::string>{});
    // Nothing was bound: the menu still ends in 设置快捷键…, whose dialog opens.
    const unsigned long again = openCapture(kButton, false);
    ASSERT_NE(again, 0u);
    typeChord({"Escape"});
    EXPECT_TRUE(closes(again));
}

// The key as the capture dialog names it and stores it is the key the poller sees: shifted
// digits by their digit, keypad keys by their Num Lock digit, Super as the left Windows key.
struct CaptureCase {
    const char* name;
    std::vector<const char*> chord;  // X keysym names, pressed in order
    const char* stored;
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class CapturedKey : public OwnKeysEndToEnd, public testing::WithParamInterface<CaptureCase> {};

TEST_P(CapturedKey, IsStoredByItsNameAndPlaysTheButton) {
    const CaptureCase& c = GetParam();
    const std::string clip = clipOfClick(kButton);
    const unsigned long dialog = openCapture(kButton, false);
    ASSERT_NE(dialog, 0u);
    for (const char* key : c.chord) x.keyDown(key);
    std::this_thread::sleep_for(30ms);
    for (auto key = c.chord.rbegin(); key != c.chord.rend(); ++key) x.keyUp(*key);
    ASSERT_TRUE(closes(dialog)) << "the capture dialog is still open";
    ASSERT_TRUE(waitForSettings(gbkButton(kButton) + "=" + c.stored + "\r\n")) << settings();

    const std::size_t before = streamsMade().size();
    for (const char* key : c.chord) x.keyDown(key);
    std::this_thread::sleep_for(40ms);
    for (auto key = c.chord.rbegin(); key != c.chord.rend(); ++key) x.keyUp(*key);
    const auto made = waitForStreams(before + 1, 1500ms);
    ASSERT_EQ(made.size(), before + 1) << c.stored << " played nothing";
    EXPECT_EQ(made[before], clip);
}

const CaptureCase kCaptureCases[] = {
    {"ShiftedDigit", {"Shift_L", "1"}, "Shift+1"},
    {"KeypadDigit", {"Control_L", "KP_7"}, "Ctrl+Num7"},
    {"SuperAndAlt", {"Super_L", "Alt_L", "j"}, "Alt+Super+J"},
    {"AllFourModifiers",
     {"Control_L", "Alt_L", "Shift_L", "Super_L", "F11"},
     "Ctrl+Alt+Shift+Super+F11"},
    {"PlainLetter", {"q"}, "Q"},
};

INSTANTIATE_TEST_SUITE_P(OwnKeysEndToEnd, CapturedKey, testing::ValuesIn(kCaptureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
