/*
 * Turns global-shortcuts portal events into key snapshots. watchKeys maps each watched key to a
 * trigger string, which serves as the shortcut id, and asks the PortalSession to open or rebind.
 * The session's callbacks reach setActive, which counts held keys in down_, latches presses in
 * pressed_ and writes the eventfd. read drains the eventfd, starts from a fallback source's
 * snapshot if the portal refused, and ORs in the portal's own key state. state_ decides whether
 * events count and whether watchKeys opens or rebinds.
 */
#include "hotkeys/portal_key_source.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QSocketNotifier>
#include <cstdint>

#include "hotkeys/key_chord.h"
#include "hotkeys/logging.h"
#include "hotkeys/portal_session.h"
#include "hotkeys/virtual_keys.h"

namespace hotkeys {

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";

}  // namespace

// Only F-keys, digits, letters and the few keys listed get a trigger; anything else, such as
// arrows, keypad keys and punctuation, gives empty text, and watchKeys leaves that key off.
std::string portalTriggerOfKey(int key) {
    if (key >= vk::kF1 && key <= vk::kF24) return "F" + std::to_string(key - vk::kF1 + 1);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    switch (key) {
        case vk::kPause:
            return "Pause";
        case 0x20:
            return "Space";
        case 0x21:
            return "PgUp";
        case 0x22:
            return "PgDown";
        case 0x23:
            return "End";
        case 0x24:
            return "Home";
        case 0x2C:
            return "Print";
        case 0x2D:
            return "Ins";
        case 0x2E:
            return "Del";
        case 0x91:
            return "ScrollLock";
        default:
            return {};
    }
}

std::string portalTriggerOfChord(int virtualKey, int modifiers) {
    const std::string key = portalTriggerOfKey(virtualKey);
    if (key.empty()) return {};
    std::string text;
    // A fixed modifier order: modifiers 2|4 with F5 give "CTRL+SHIFT+F5", so a chord yields one id
    // however it was held; bits outside these four are ignored.
    const std::pair<int, const char*> names[] = {{modifier::kCtrl, "CTRL"},
                                                 {modifier::kAlt, "ALT"},
                                                 {modifier::kShift, "SHIFT"},
                                                 {modifier::kSuper, "LOGO"}};
    for (const auto& [bit, name] : names)
        if (modifiers & bit) text += std::string(name) + "+";
    return text + key;
}

PortalKeySource::PortalKeySource(const QDBusConnection& bus)
    : changed_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // With a disconnected bus portal_ stays null, so open and rebind are skipped and the session
    // callbacks are driven directly.
    if (bus.isConnected()) portal_ = std::make_unique<PortalSession>(bus, *this);
}

PortalKeySource::~PortalKeySource() {
    // The notifier, whose slot captures this, is removed before the session and the eventfd it
    // relays into.
    fallbackNotifier_.reset();
    portal_.reset();
    if (changed_ >= 0) close(changed_);
}

bool PortalKeySource::busHasPortal(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusConnectionInterface& daemon = *bus.interface();
    if (daemon.isServiceRegistered(kPortalService)) return true;
    const QDBusReply<QStringList> activatable = daemon.activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kPortalService);
}

void PortalKeySource::setFallback(std::function<std::unique_ptr<KeyStateSource>()> fallback) {
    fallbackMaker_ = std::move(fallback);
}

void PortalKeySource::watchKeys(const std::vector<WatchedKey>& keys) {
    PortalShortcuts shortcuts;
    // A key held now is let go: the new list may not have it.
    releaseAll();
    // The index of each id in ids_ is also its index into keys_ and active_, so all three are
    // rebuilt together.
    ids_.clear();
    keys_.clear();
    for (const WatchedKey& key : keys) {
        const std::string trigger = portalTriggerOfChord(key.virtualKey, key.modifiers);
        if (trigger.empty()) {
            qCWarning(lcKeys,
                      "the shortcuts portal cannot bind virtual key %d (modifiers %d); it "
                      "stays off",
                      key.virtualKey, key.modifiers);
            continue;
        }
        const QString id = QString::fromStdString(trigger);
        // Two keys with the same trigger share one shortcut; only the first key's words are sent.
        if (ids_.contains(id)) continue;
        ids_.append(id);
        keys_.push_back(key);
        // KDE drops a shortcut without its words.
        shortcuts.append(
            {id, {{"description", QString::fromStdString(key.words)}, {"preferred_trigger", id}}});
    }
    // Every shortcut starts released after a rebind.
    active_.assign(keys_.size(), false);
    // A session already exists or is being made, so the list is rebound instead of opening a
    // second one.
    if (state_ == State::kOpen || state_ == State::kOpening || state_ == State::kLost) {
        // A session asked for already: its keys change.
        if (portal_) portal_->rebind(shortcuts);
        return;
    }
    // An empty list opens nothing, and after a refusal the portal is not asked again.
    if (shortcuts.isEmpty() || state_ == State::kRefused) return;
    state_ = State::kOpening;
    if (portal_) portal_->open(shortcuts);
}

int PortalKeySource::indexOfShortcut(const QString& shortcutId) const {
    return static_cast<int>(ids_.indexOf(shortcutId));
}

void PortalKeySource::sessionOpened(const QString& sessionHandle) {
    session_ = sessionHandle;
    state_ = State::kOpen;
    qCInfo(lcKeys, "shortcuts portal: session %s open, %lld keys", qPrintable(sessionHandle),
           static_cast<long long>(ids_.size()));
}

void PortalKeySource::shortcutActivated(const QString& sessionHandle, const QString& shortcutId) {
    // Events count only while open and only for the current handle, so a stale session's Activated
    // cannot press keys.
    if (state_ != State::kOpen || sessionHandle != session_) return;
    setActive(indexOfShortcut(shortcutId), true);
}

void PortalKeySource::shortcutDeactivated(const QString& sessionHandle, const QString& shortcutId) {
    if (state_ != State::kOpen || sessionHandle != session_) return;
    setActive(indexOfShortcut(shortcutId), false);
}

void PortalKeySource::sessionLost() {
    // Only a session that was open or opening can be lost; a refused or idle source keeps its
    // state.
    if (state_ != State::kOpen && state_ != State::kOpening) return;
    state_ = State::kLost;
    session_.clear();
    // No Deactivated comes for a key held when the session went.
    releaseAll();
}

void PortalKeySource::sessionRefused(const QString& why) {
    state_ = State::kRefused;
    session_.clear();
    releaseAll();
    // The fallback is made only now, on refusal; a maker that returns null leaves the hotkeys off.
    fallback_ = fallbackMaker_ ? fallbackMaker_() : nullptr;
    if (!fallback_) {
        qCWarning(lcKeys, "Hotkeys are off: the shortcuts portal refused a session (%s).",
                  qPrintable(why));
        return;
    }
    qCInfo(lcKeys, "the shortcuts portal refused a session (%s); keys from the fallback",
           qPrintable(why));
    // The poller watches this source's descriptor: the fallback's changes are passed on.
    const int descriptor = fallback_->changeDescriptor();
    if (descriptor >= 0) {
        // Each activation disables this notifier and writes this source's eventfd; read re-enables
        // it after the fallback has read its own descriptor. It has no Qt parent:
        // fallbackNotifier_ owns it.
        fallbackNotifier_ =
            std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read, nullptr);
        QObject::connect(fallbackNotifier_.get(), &QSocketNotifier::activated,
                         fallbackNotifier_.get(), [this] {
                             // Quiet until the next read takes in what is waiting.
                             fallbackNotifier_->setEnabled(false);
                             signalChange();
                         });
    }
    // Signals at once, so the poller reads the fallback right away.
    signalChange();
}

void PortalKeySource::setActive(int index, bool active) {
    // An unknown id gives index -1; a repeated Activated is ignored, so down_ counts each shortcut
    // once.
    if (index < 0 || active_[index] == active) return;  // a repeat changes nothing
    active_[index] = active;
    const WatchedKey& key = keys_[index];
    // For example, Ctrl+Shift+F5 (modifiers 6) holds F5, Ctrl and Shift. When two active shortcuts
    // both hold Ctrl, Ctrl stays down until both are released.
    std::vector<int> held{key.virtualKey};
    if (key.modifiers & modifier::kAlt) held.push_back(vk::kMenu);
    if (key.modifiers & modifier::kCtrl) held.push_back(vk::kControl);
    if (key.modifiers & modifier::kShift) held.push_back(vk::kShift);
    if (key.modifiers & modifier::kSuper) held.push_back(vk::kLeftWin);
    for (const int k : held) {
        // Keeps k inside 1..255, the range of down_ and pressed_ that a snapshot uses.
        if (k <= 0 || k > 255) continue;
        down_[k] += active ? 1 : -1;
        // pressed_ is only set here, so a shortcut activated and deactivated between two reads
        // still shows as pressed.
        if (active) pressed_[k] = true;
    }
    signalChange();
}

void PortalKeySource::releaseAll() {
    bool any = false;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        any = any || active_[i];
        active_[i] = false;
    }
    // Counts are zeroed, not decremented; pressed_ is kept, so a press already latched still
    // reaches the next read.
    down_.fill(0);
    if (any) signalChange();
}

void PortalKeySource::signalChange() {
    // Adds 1 to the eventfd counter, making the descriptor readable until it is drained.
    if (changed_ >= 0) eventfd_write(changed_, 1);
}

void PortalKeySource::drainChange() {
    eventfd_t count;
    // Without the semaphore flag, a read resets the counter to 0, so the descriptor goes quiet
    // however many changes were written.
    if (changed_ >= 0) eventfd_read(changed_, &count);
}

void PortalKeySource::read(KeyStateSnapshot& snapshot) {
    // Drained first: a change written during the merge below stays pending and wakes the poller
    // again.
    drainChange();
    if (fallback_) {
        fallback_->read(snapshot);
        if (fallbackNotifier_) fallbackNotifier_->setEnabled(true);
    }
    for (int key = 1; key < 256; ++key) {
        std::int16_t state = snapshot[key];
        // The portal's state is ORed onto the fallback's: a key is down if either reports it.
        if (down_[key] > 0) state |= kKeyDown;
        if (pressed_[key]) state |= kKeyPressedSinceRead;
        snapshot[key] = state;
        // Each read starts a new pressed-since period.
        pressed_[key] = false;
    }
}

}  // namespace hotkeys
