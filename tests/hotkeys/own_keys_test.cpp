// A user's own key: its text in the settings (parse, format, round trip, refusals), the keys
// the program keeps for itself, and its binding in the hotkey table, which only grows: a key
// that is cleared or moved stops playing its old button through the same entry.

#include "hotkeys/own_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/key_chord.h"
#include "hotkeys/stop_key.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

using namespace modifier;

// Key codes that press() holds down for each modifier bit, apart from the kCtrl, kShift, kAlt and
// kSuper bits of the modifier namespace that go into a KeyChord's modifiers.
constexpr int kF5 = 116, kShiftKey = 16, kCtrlKey = 17, kAltKey = 18, kWinKey = 91;

// One parse case: a chord of nullopt means the text must be refused, and then formatted is never
// checked.
struct ChordText {
    const char* text;
    std::optional<KeyChord> chord;
    const char* formatted;  // the text it is written back as
};

// GoogleTest picks up this overload to name a failing case, so a failure shows just the input text
// in quotes.
void PrintTo(const ChordText& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ChordTextTest : public testing::TestWithParam<ChordText> {};

// The written text is canonical: any case, spacing or modifier order comes back in one form, with
// modifiers in the order Ctrl, Alt, Shift, Super, and parsing that text gives the same chord
// again.
TEST_P(ChordTextTest, ParsesAndWritesBack) {
    const ChordText& c = GetParam();
    const std::optional<KeyChord> parsed = parseKeyChord(c.text);
    ASSERT_EQ(parsed.has_value(), c.chord.has_value());
    // A refused text ends the case here, as its expected chord is empty too.
    if (!parsed) return;
    EXPECT_EQ(parsed->virtualKey, c.chord->virtualKey);
    EXPECT_EQ(parsed->modifiers, c.chord->modifiers);
    EXPECT_EQ(formatKeyChord(*parsed), c.formatted);
    EXPECT_EQ(parseKeyChord(formatKeyChord(*parsed)), parsed);
}

// clang-format off
const ChordText kChordTexts[] = {
    {"Ctrl+Shift+F5", KeyChord{kF5, kCtrl | kShift}, "Ctrl+Shift+F5"},
    {"shift+ctrl+f5", KeyChord{kF5, kCtrl | kShift}, "Ctrl+Shift+F5"},
    {" Ctrl + Alt + Shift + Super + F24 ", KeyChord{135, kAll}, "Ctrl+Alt+Shift+Super+F24"},
    {"Super+A", KeyChord{'A', kSuper}, "Super+A"},
    {"Alt+7", KeyChord{'7', kAlt}, "Alt+7"},
    {"F5", KeyChord{kF5, 0}, "F5"},
    {"Pause", KeyChord{19, 0}, "Pause"},
    {"Ctrl+Num+", KeyChord{0x6B, kCtrl}, "Ctrl+Num+"},
    {"Num+", KeyChord{0x6B, 0}, "Num+"},
    {"Ctrl+Num7", KeyChord{0x67, kCtrl}, "Ctrl+Num7"},
    {"Alt+PgDown", KeyChord{0x22, kAlt}, "Alt+PgDown"},
    {"Ctrl+/", KeyChord{0xBF, kCtrl}, "Ctrl+/"},
    {"Ctrl+-", KeyChord{0xBD, kCtrl}, "Ctrl+-"},
    {"", std::nullopt, ""},
    {"Ctrl+", std::nullopt, ""},
    {"Ctrl", std::nullopt, ""},
    {"Ctrl+Ctrl+F5", std::nullopt, ""},
    {"Meta+F5", std::nullopt, ""},
    {"Ctrl+F25", std::nullopt, ""},
    {"Ctrl+F5+A", std::nullopt, ""},
    {"F5+Ctrl", std::nullopt, ""},
    {"Ctrl+Escape", std::nullopt, ""},
    {"Ctrl Shift F5", std::nullopt, ""},
    {"+F5", std::nullopt, ""},
    {"F0", std::nullopt, ""},
    {"Ctrl+\xE9\x94\xAE", std::nullopt, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(KeyChord, ChordTextTest, testing::ValuesIn(kChordTexts));

// Every key code from 1 to 255 that has a name must survive formatting and parsing with each
// modifier mask from 0 to kAll, so no name can parse back to another code.
TEST(KeyChord, EveryNamedKeyRoundTripsWithEveryModifierSet) {
    int named = 0;
    for (int key = 1; key < 256; ++key) {
        if (keyName(key).empty()) continue;
        ++named;
        for (int mask = 0; mask <= kAll; ++mask) {
            const KeyChord chord{key, mask};
            EXPECT_EQ(parseKeyChord(formatKeyChord(chord)), chord) << formatKeyChord(chord);
        }
    }
    // F1-F24, letters, digits, keypad digits and the named rest.
    EXPECT_EQ(named, 24 + 26 + 10 + 10 + 33);
    // The modifier keys themselves, both Win keys, 0 and a few other codes have no name, so they
    // can never be the main key of a chord.
    for (int key : {kShiftKey, kCtrlKey, kAltKey, kWinKey, 92, 0x1B, 0x14, 0x90, 0})
        EXPECT_EQ(keyName(key), "") << key;
    // An unknown bit spoils the whole chord: the result is empty text, not the chord with that bit
    // dropped.
    EXPECT_EQ(formatKeyChord({kF5, 16}), "");  // no such modifier
}

struct ReservedCase {
    KeyChord chord;
    int stopKey;
    bool reserved;
};

// A chord is reserved only with no modifiers, and only if its key is in 112 to 123 or equals the
// stop key. 19 is reserved while it is the stop key, but not with stop key 0 or 0x91, and any
// modifier frees it.
TEST(OwnKeys, TheProgramKeepsF1ToF12AndTheStopKeyWithoutModifiers) {
    const ReservedCase cases[] = {
        {{112, 0}, kDefaultStopKey, true},
        {{123, 0}, kDefaultStopKey, true},
        {{124, 0}, kDefaultStopKey, false},
        {{kF5, kCtrl}, kDefaultStopKey, false},
        {{19, 0}, kDefaultStopKey, true},
        {{19, kShift}, kDefaultStopKey, false},
        {{19, 0}, 0, false},
        {{0x91, 0}, 0x91, true},
        {{19, 0}, 0x91, false},
        {{'A', 0}, kDefaultStopKey, false},
    };
    for (const ReservedCase& c : cases)
        EXPECT_EQ(isReservedKey(c.chord, c.stopKey), c.reserved)
            << formatKeyChord(c.chord) << " with stop key " << c.stopKey;
}

// A service on a scripted keyboard with F1-F12 and the stop key registered as at start, and
// the buttons the hotkey actions play.
class OwnKeysTest : public testing::Test {
  protected:
    // Function keys and the stop key are registered before OwnKeys exists, so the table holds 13
    // entries before any own key is added. The stop key's action records 0 and every other action
    // records its button.
    void SetUp() override {
        auto source = std::make_unique<ScriptedKeySource>();
        // A raw pointer kept before ownership moves into the service; it stays valid while
        // service_ lives.
        keyboard_ = source.get();
        HotkeyService::Options options;
        // No timer runs, so only the explicit HotkeyPoller calls poll.
        options.pollTimerStarter = [](int) {};
        // The actions run here, at once, so each poll's plays are known when it returns.
        options.threadStarter = [](const HotkeyAction& action, std::int32_t id) { action(id); };
        service_ = std::make_unique<HotkeyService>(std::move(source), std::move(options));
        registerFunctionKeys(*service_, [this](int button) { played_.push_back(button); });
        registerStopKey(*service_, kDefaultStopKey, [this](std::int32_t) { played_.push_back(0); });
        keys_ = std::make_unique<OwnKeys>(*service_, kDefaultStopKey,
                                          [this](int button) { played_.push_back(button); });
    }

    // Presses and releases `key` with `modifiers` held; the buttons that played.
    std::vector<int> press(int key, int modifiers) {
        // Each modifier bit maps to the key that is held down for it.
        const std::pair<int, int> held[] = {
            {kCtrl, kCtrlKey}, {kAlt, kAltKey}, {kShift, kShiftKey}, {kSuper, kWinKey}};
        for (auto [bit, slot] : held)
            if (modifiers & bit) keyboard_->press(slot);
        keyboard_->press(key);
        // One poll with everything down, which is where a matching entry fires.
        service_->HotkeyPoller();
        keyboard_->release(key);
        for (auto [bit, slot] : held)
            if (modifiers & bit) keyboard_->release(slot);
        // Two more polls with every key up, after which std::exchange hands back the plays and
        // empties played_, so each call reports only its own plays.
        service_->HotkeyPoller();
        service_->HotkeyPoller();
        return std::exchange(played_, {});
    }

    ScriptedKeySource* keyboard_ = nullptr;
    std::unique_ptr<HotkeyService> service_;
    std::unique_ptr<OwnKeys> keys_;
    std::vector<int> played_;
};

// Modifiers must match exactly: a subset or a superset of Ctrl+Shift plays nothing, while plain F5
// still plays its function key's button.
TEST_F(OwnKeysTest, OwnKeyPlaysItsButtonAndLeavesTheFunctionKeyAlone) {
    ASSERT_TRUE(keys_->set(54, {kF5, kCtrl | kShift}));
    EXPECT_EQ(press(kF5, kCtrl | kShift), std::vector<int>{54});
    EXPECT_EQ(press(kF5, 0), std::vector<int>{20});  // F5's own button
    EXPECT_EQ(press(kF5, kCtrl), std::vector<int>{});
    EXPECT_EQ(press(kF5, kCtrl | kShift | kAlt), std::vector<int>{});
    EXPECT_EQ(keys_->buttonOf({kF5, kCtrl | kShift}), 54);
    EXPECT_EQ(keys_->keyOf(54), (KeyChord{kF5, kCtrl | kShift}));
}

TEST_F(OwnKeysTest, ReservedKeysAndBadButtonsAreRefusedAndChangeNothing) {
    const std::size_t entries = service_->table().entries.size();
    // 12 function keys plus the stop key.
    EXPECT_EQ(entries, 13u);
    for (const KeyChord& chord : {KeyChord{112, 0}, KeyChord{kF5, 0}, KeyChord{123, 0},
                                  KeyChord{19, 0}, KeyChord{0x1B, kCtrl}, KeyChord{kF5, 16}})
        EXPECT_FALSE(keys_->set(7, chord)) << formatKeyChord(chord);
    // Button numbers are checked as well as chords: 0 and 91 are refused here, while 54 and 60 are
    // accepted in the other tests.
    EXPECT_FALSE(keys_->set(0, {'A', kCtrl}));
    EXPECT_FALSE(keys_->set(91, {'A', kCtrl}));
    EXPECT_TRUE(keys_->keys().empty());
    // A refused set leaves the table exactly as it was, and the reserved keys below still play
    // their own actions.
    EXPECT_EQ(service_->table().entries.size(), entries);
    EXPECT_EQ(press(kF5, 0), std::vector<int>{20});
    EXPECT_EQ(press(19, 0), std::vector<int>{0});
}

// The table only grows: clearing silences the entry but keeps it, so binding Ctrl+K again, even to
// another button, reuses the same entry id, and the count is 13 + 1.
TEST_F(OwnKeysTest, ClearedKeyPlaysNothingAndSettingItAgainReusesItsEntry) {
    ASSERT_TRUE(keys_->set(54, {'K', kCtrl}));
    const std::int32_t entry = keys_->entryOf({'K', kCtrl});
    EXPECT_NE(entry, 0);
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{54});
    keys_->clear(54);
    EXPECT_FALSE(keys_->keyOf(54));
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{});
    ASSERT_TRUE(keys_->set(60, {'K', kCtrl}));
    EXPECT_EQ(keys_->entryOf({'K', kCtrl}), entry);
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{60});
    EXPECT_EQ(service_->table().entries.size(), 14u);
}

// Setting a bound chord on another button takes it away from the first button. Giving 60 a new
// chord adds an entry for Alt+Super+L, while Ctrl+K's entry stays in the table silenced, so the
// table has 13 + 2 entries but keys() holds one binding.
TEST_F(OwnKeysTest, MovingAKeyTakesItFromTheOtherButtonAndANewKeyFreesTheOldOne) {
    ASSERT_TRUE(keys_->set(54, {'K', kCtrl}));
    ASSERT_TRUE(keys_->set(60, {'K', kCtrl}));
    EXPECT_FALSE(keys_->keyOf(54));
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{60});
    // 60 gets another key: Ctrl+K plays nothing any more.
    ASSERT_TRUE(keys_->set(60, {'L', kAlt | kSuper}));
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{});
    EXPECT_EQ(press('L', kAlt | kSuper), std::vector<int>{60});
    EXPECT_EQ(keys_->keys().size(), 1u);
    EXPECT_EQ(service_->table().entries.size(), 15u);
}

// While held, neither own keys nor function keys play. F5 is pressed and polled during the hold,
// and stays down when the hold ends, yet the next poll must not fire it.
TEST_F(OwnKeysTest, HeldServicePlaysNothingAndAKeyDownWhenItEndsDoesNotFireLate) {
    ASSERT_TRUE(keys_->set(54, {'K', kCtrl}));
    service_->setHeld(true);
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{});
    EXPECT_EQ(press(kF5, 0), std::vector<int>{});
    keyboard_->press(kF5);
    service_->HotkeyPoller();
    service_->setHeld(false);
    service_->HotkeyPoller();
    keyboard_->release(kF5);
    service_->HotkeyPoller();
    EXPECT_EQ(played_, std::vector<int>{});
    // Once F5 has been released, plain presses play again.
    EXPECT_EQ(press(kF5, 0), std::vector<int>{20});
    EXPECT_EQ(press('K', kCtrl), std::vector<int>{54});
}

}  // namespace
}  // namespace hotkeys
