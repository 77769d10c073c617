// The portal's key source under the poller's rules: what Activated, Deactivated, a lost session
// and events of other sessions fire, fed straight in as the D-Bus side delivers them; which
// keys it asks the portal for; and the fallback that takes over where the portal refuses.

#include <gtest/gtest.h>
#include <poll.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <map>
#include <string>
#include <vector>

#include "hotkeys/function_keys.h"
#include "hotkeys/hotkey_service.h"
#include "hotkeys/key_chord.h"
#include "hotkeys/portal_key_source.h"
#include "hotkeys/stop_key.h"
#include "tests/hotkeys/scripted_key_source.h"

namespace hotkeys {
namespace {

// The path given to sessionOpened in SetUp; events carrying kOtherSession instead must leave every
// key as it was, and must not make the descriptor readable.
const QString kSession = "/org/freedesktop/portal/desktop/session/1_7/soundboard";
const QString kOtherSession = "/org/freedesktop/portal/desktop/session/1_9/soundboard";

// Zero timeout, so this returns at once and never blocks the test; it is true when poll reports
// the one descriptor ready.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// One thing that happens, then what a poll right after it fires (only for kPoll).
struct Step {
    // Event kinds are fed straight into the source as its D-Bus side would call them; kPoll alone
    // runs the service's poller and checks what fired.
    enum Kind {
        kActivated,
        kDeactivated,
        kOtherActivated,
        kOtherDeactivated,
        kLost,
        kReopened,
        kPoll
    } kind;
    // Holds the portal shortcut id for the four event kinds; it is nullptr for kPoll, kLost and
    // kReopened.
    const char* shortcut;            // for the events
    std::vector<std::string> fires;  // for kPoll: the keys whose entries fire, in table order
    // Checked after every step except kPoll and kReopened. False marks an event the source must
    // swallow, such as a repeat, an unknown id or another session's event.
    bool changeTold = true;          // for events: whether the descriptor turned readable
};

struct EventCase {
    std::string name;
    std::vector<Step> steps;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// The `told` parameter defaults to true, since a real change of a watched key is expected to wake
// the descriptor.
Step activated(const char* id, bool told = true) { return {Step::kActivated, id, {}, told}; }
Step deactivated(const char* id, bool told = true) { return {Step::kDeactivated, id, {}, told}; }
// changeTold keeps its default here, but it is never checked for kPoll because the loop continues
// before that check.
Step polled(std::vector<std::string> fires = {}) { return {Step::kPoll, nullptr, fires}; }

class PortalEvents : public testing::TestWithParam<EventCase> {
  protected:
    // Ownership of the source moves into the service while source_ keeps a raw pointer. Each entry
    // gets its portal name before watchKeys, and the session opens last, because events that
    // arrive before sessionOpened are not taken as down.
    void SetUp() override {
        // A bus that is not connected: nothing is sent, the events come from the test.
        auto source = std::make_unique<PortalKeySource>(QDBusConnection("sb_no_bus"));
        source_ = source.get();
        HotkeyService::Options options;
        // Nothing is started. The fired entry's name is recorded on this thread, so one
        // HotkeyPoller call yields its fires synchronously, in table order. An id missing from
        // names_ is recorded as an empty string.
        options.threadStarter = [this](const HotkeyAction&, std::int32_t id) {
            fired_.push_back(names_[id]);
        };
        options.pollTimerStarter = [](int) {};
        service_ = std::make_unique<HotkeyService>(std::move(source), std::move(options));
        registerFunctionKeys(*service_, [](int) {});
        // Names the function-key entries by their trigger, e.g. F9 as "F9", which are the ids the
        // steps activate.
        for (const auto& entry : service_->table().entries)
            names_[entry.id] = portalTriggerOfKey(entry.keyCode);
        // Registered after the function keys, so Pause comes after them in table order.
        const std::int32_t stop = registerStopKey(*service_, vk::kPause, [](std::int32_t) {});
        names_[stop] = "Pause";
        // Built from the table before the own key is registered, so it holds the function keys and
        // Pause without a mask; the own key is appended below with its modifiers.
        std::vector<WatchedKey> keys;
        for (const auto& entry : service_->table().entries)
            keys.push_back({entry.keyCode, names_[entry.id]});
        // A user's own key on F5 with modifiers, beside F5 itself.
        const std::int32_t own = service_->RegisterHotkey([](std::int32_t) {}, vk::functionKey(5),
                                                          modifier::kCtrl | modifier::kShift, 0, 0);
        // This matches what portalTriggerOfChord gives for Ctrl+Shift+F5, so the own entry's fires
        // read as the shortcut id the desktop reports.
        names_[own] = "CTRL+SHIFT+F5";
        keys.push_back({vk::functionKey(5), "贱笑", modifier::kCtrl | modifier::kShift});
        source_->watchKeys(keys);
        source_->sessionOpened(kSession);
    }

    PortalKeySource* source_ = nullptr;
    std::unique_ptr<HotkeyService> service_;
    std::map<std::int32_t, std::string> names_;
    std::vector<std::string> fired_;
};

TEST_P(PortalEvents, FireAsThePollerRulesSay) {
    // Fetched once. The same descriptor must reflect every change, including after a loss and a
    // reopen.
    const int descriptor = source_->changeDescriptor();
    ASSERT_GE(descriptor, 0);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        // Numbers the steps so a failed expectation names the step it came from.
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.kind) {
            case Step::kActivated:
                source_->shortcutActivated(kSession, step.shortcut);
                break;
            case Step::kDeactivated:
                source_->shortcutDeactivated(kSession, step.shortcut);
                break;
            case Step::kOtherActivated:
                source_->shortcutActivated(kOtherSession, step.shortcut);
                break;
            case Step::kOtherDeactivated:
                source_->shortcutDeactivated(kOtherSession, step.shortcut);
                break;
            case Step::kLost:
                source_->sessionLost();
                // Losing the session lets held keys up; the LostSessionLetsHeldKeysUp case shows
                // that a later poll fires nothing.
                EXPECT_EQ(source_->state(), PortalKeySource::State::kLost);
                break;
            case Step::kReopened:
                source_->sessionOpened(kSession);
                break;
            case Step::kPoll:
                // Cleared first, so only this poll's fires are compared.
                fired_.clear();
                service_->HotkeyPoller();
                EXPECT_EQ(fired_, step.fires);
                EXPECT_FALSE(readable(descriptor)) << "a read leaves the descriptor quiet";
                // Skips the changeTold check, since the expectation above already requires a quiet
                // descriptor after the read.
                continue;
        }
        // A reopen is not held to any readability either way.
        if (step.kind != Step::kReopened) {
            EXPECT_EQ(readable(descriptor), step.changeTold);
        }
    }
}

// clang-format off
const EventCase kEventCases[] = {
    {"DownFiresOnceWhileHeld",
     {activated("F9"), polled({"F9"}), polled(), deactivated("F9"), polled(), polled()}},
    {"RepeatedActivatedWhileDownChangesNothing",
     {activated("F1"), polled({"F1"}), activated("F1", false), activated("F1", false), polled(),
      deactivated("F1"), polled(), activated("F1"), polled({"F1"})}},
    // Up and down again between two polls is one press to the poller, as with every source.
    {"UpAndDownBetweenPollsIsOnePress",
     {activated("F1"), polled({"F1"}), deactivated("F1"), activated("F1"), polled(),
      deactivated("F1"), polled()}},
    {"TapBetweenTwoPollsFiresOnce",
     {activated("F12"), deactivated("F12"), polled({"F12"}), polled()}},
    {"TwoKeysDownFireInTableOrder",
     {activated("F5"), activated("F2"), polled({"F2", "F5"}), deactivated("F2"), polled(),
      deactivated("F5"), polled()}},
    {"StopKey", {activated("Pause"), polled({"Pause"}), deactivated("Pause"), polled()}},
    {"OtherSessionsAreIgnored",
     {{Step::kOtherActivated, "F9", {}, false}, polled(), activated("F9"), polled({"F9"}),
      {Step::kOtherDeactivated, "F9", {}, false}, polled(), deactivated("F9"), polled()}},
    {"UnknownShortcutIsIgnored", {activated("F13", false), activated("", false), polled()}},
    // The desktop reports the whole shortcut: its modifiers are down with its key.
    {"OwnKeyWithModifiersFiresItsOwnEntryOnly",
     {activated("CTRL+SHIFT+F5"), polled({"CTRL+SHIFT+F5"}), polled(),
      deactivated("CTRL+SHIFT+F5"), polled(), activated("F5"), polled({"F5"}), deactivated("F5"),
      polled()}},
    {"OwnKeyAndItsPlainKeyHeldTogether",
     {activated("F5"), polled({"F5"}), activated("CTRL+SHIFT+F5"), polled(),
      deactivated("F5"), polled(), deactivated("CTRL+SHIFT+F5"), polled(),
      activated("CTRL+SHIFT+F5"), polled({"CTRL+SHIFT+F5"})}},
    {"UpWithoutDownIsIgnored", {deactivated("F3", false), polled()}},
    {"LostSessionLetsHeldKeysUp",
     {activated("F9"), polled({"F9"}), {Step::kLost, nullptr, {}, true}, polled(),
      {Step::kReopened, nullptr, {}}, activated("F9"), polled({"F9"})}},
    {"TapJustBeforeTheLossStillCounts",
     {activated("F4"), {Step::kLost, nullptr, {}, true}, polled({"F4"}), polled()}},
    {"EventsOfTheLostSessionAreIgnored",
     {{Step::kLost, nullptr, {}, false}, activated("F9", false), polled(),
      {Step::kReopened, nullptr, {}}, activated("F9"), polled({"F9"})}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Portal, PortalEvents, testing::ValuesIn(kEventCases),
                         [](const auto& info) { return info.param.name; });

TEST(PortalTrigger, NamesTheKeysTheDesktopCanBind) {
    // Modifier keys alone, slot 0 and 255 map to the empty string, meaning no trigger for the
    // desktop.
    const std::pair<int, std::string> cases[] = {
        {vk::kF1, "F1"},
        {vk::functionKey(9), "F9"},
        {vk::functionKey(12), "F12"},
        {vk::kF24, "F24"},
        {vk::kPause, "Pause"},
        {'A', "A"},
        {'7', "7"},
        {0x24, "Home"},
        {0x91, "ScrollLock"},
        {vk::kShift, ""},
        {vk::kControl, ""},
        {vk::kLeftWin, ""},
        {0, ""},
        {255, ""},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(portalTriggerOfKey(key), name) << key;
}

TEST(PortalTrigger, NamesKeysWithModifiersInTheShortcutsSyntax) {
    using namespace modifier;
    EXPECT_EQ(portalTriggerOfChord(vk::functionKey(5), kCtrl | kShift), "CTRL+SHIFT+F5");
    EXPECT_EQ(portalTriggerOfChord('A', kAll), "CTRL+ALT+SHIFT+LOGO+A");
    EXPECT_EQ(portalTriggerOfChord(vk::kPause, 0), "Pause");
    // 0xBF has no name in the table, so even with a modifier no chord string is made.
    EXPECT_EQ(portalTriggerOfChord(0xBF, kCtrl), "");  // no name for it here
}

TEST(PortalKeys, AsksOnceForEachKeyItCanBind) {
    PortalKeySource source(QDBusConnection("sb_no_bus"));
    EXPECT_EQ(source.state(), PortalKeySource::State::kIdle);
    // The Shift entry is dropped for having no trigger, and the second F1 is dropped as a
    // duplicate. The ids keep first-seen order: F1, Pause.
    source.watchKeys(
        {{vk::kF1, "笑声"}, {vk::kShift, "x"}, {vk::kF1, "again"}, {vk::kPause, "停止"}});
    EXPECT_EQ(source.shortcutIds(), QStringList({"F1", "Pause"}));
    EXPECT_EQ(source.state(), PortalKeySource::State::kOpening);
    // Nothing is down before the session opens.
    source.shortcutActivated(kSession, "F1");
    KeyStateSnapshot snapshot{};
    source.read(snapshot);
    EXPECT_EQ(snapshot[vk::kF1], 0);
}

// A user's own key set or cleared while the program runs: the new list, held keys let go.
TEST(PortalKeys, WatchingAgainBindsTheNewListAndLetsHeldKeysUp) {
    PortalKeySource source(QDBusConnection("sb_no_bus"));
    source.watchKeys({{vk::kF1, "笑声"}, {vk::kPause, "停止"}});
    source.sessionOpened(kSession);
    source.shortcutActivated(kSession, "F1");
    const int ctrlAlt = modifier::kCtrl | modifier::kAlt;
    // Watching again while F1 is held adds the Ctrl+Alt+K chord. The later read shows F1 with only
    // the pressed-since-read bit, so its earlier press still counts once.
    source.watchKeys({{vk::kF1, "笑声"}, {vk::kPause, "停止"}, {'K', "贱笑", ctrlAlt}});
    EXPECT_EQ(source.shortcutIds(), QStringList({"F1", "Pause", "CTRL+ALT+K"}));
    KeyStateSnapshot snapshot{};
    source.read(snapshot);
    EXPECT_EQ(snapshot[vk::kF1], kKeyPressedSinceRead) << "F1 stays held across the change";
    source.shortcutActivated(kSession, "CTRL+ALT+K");
    snapshot = {};
    source.read(snapshot);
    // A chord activation marks its key and each of its modifiers as down and pressed; kMenu stands
    // for Alt here.
    for (int key : {int('K'), vk::kControl, vk::kMenu})
        EXPECT_EQ(snapshot[key], kKeyDown | kKeyPressedSinceRead) << key;
    // Shift is not part of this chord, so it stays 0.
    EXPECT_EQ(snapshot[vk::kShift], 0);
    // Dropping the chord clears its key and its modifiers from the next read.
    source.watchKeys({{vk::kF1, "笑声"}, {vk::kPause, "停止"}});
    EXPECT_EQ(source.shortcutIds(), QStringList({"F1", "Pause"}));
    snapshot = {};
    source.read(snapshot);
    EXPECT_EQ(snapshot['K'], 0);
    EXPECT_EQ(snapshot[vk::kControl], 0);
    source.shortcutActivated(kSession, "CTRL+ALT+K");  // no longer one of its keys
    snapshot = {};
    source.read(snapshot);
    EXPECT_EQ(snapshot['K'], 0);
}

TEST(PortalKeys, RefusedPortalHandsOverToTheFallback) {
    PortalKeySource source(QDBusConnection("sb_no_bus"));
    ScriptedKeySource* fallback = nullptr;
    // The factory is called on refusal. The source takes the unique_ptr, and fallback keeps a raw
    // pointer to drive it.
    source.setFallback([&fallback] {
        auto made = std::make_unique<ScriptedKeySource>();
        fallback = made.get();
        return made;
    });
    source.watchKeys({{vk::kF1, "笑声"}});
    source.sessionOpened(kSession);
    source.shortcutActivated(kSession, "F1");
    source.sessionRefused("org.freedesktop.DBus.Error.UnknownMethod: no GlobalShortcuts");
    EXPECT_EQ(source.state(), PortalKeySource::State::kRefused);
    ASSERT_NE(fallback, nullptr);
    const int descriptor = source.changeDescriptor();
    KeyStateSnapshot snapshot{};
    source.read(snapshot);
    // The portal's key went up with the session; its press still counts once.
    EXPECT_EQ(snapshot[vk::kF1], kKeyPressedSinceRead);
    EXPECT_FALSE(readable(descriptor));

    // A change of the fallback reaches the poller through this source's descriptor.
    fallback->press(vk::functionKey(9));
    // The fallback's change reaches the descriptor through the Qt event loop. This waits up to 50
    // rounds of up to 10 ms each.
    for (int i = 0; i < 50 && !readable(descriptor); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_TRUE(readable(descriptor));
    snapshot = {};
    source.read(snapshot);
    // After the handover, reads come from the fallback; its press of F9 reads as down and pressed.
    EXPECT_EQ(snapshot[vk::functionKey(9)], kKeyDown | kKeyPressedSinceRead);
    EXPECT_FALSE(readable(descriptor));
    // Events of the refused portal change nothing any more.
    source.shortcutActivated(kSession, "F1");
    snapshot = {};
    source.read(snapshot);
    EXPECT_EQ(snapshot[vk::kF1], 0);
}

TEST(PortalKeys, RefusedPortalWithoutFallbackSeesNoKey) {
    PortalKeySource source(QDBusConnection("sb_no_bus"));
    source.watchKeys({{vk::kF1, "笑声"}});
    testing::internal::CaptureStderr();
    // With no fallback set, the refusal's reason is passed on into the stderr notice.
    source.sessionRefused("CreateSession answered 2");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Hotkeys are off"), std::string::npos) << said;
    EXPECT_NE(said.find("CreateSession answered 2"), std::string::npos) << said;
    // Once refused, portal events no longer change any key.
    source.shortcutActivated(kSession, "F1");
    KeyStateSnapshot snapshot{};
    source.read(snapshot);
    EXPECT_EQ(snapshot[vk::kF1], 0);
}

}  // namespace
}  // namespace hotkeys
