#pragma once
// Keys through the desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts,
// on the session bus): each watched key is bound as a shortcut of its own, `Activated` puts it
// down and `Deactivated` up. For Wayland sessions, where no program sees another's keys and the
// input devices cannot be read. The desktop owns the keys: it takes them from the focused
// program.
//
// The session opens in the background, over the GUI thread's event loop; nothing waits for the
// portal. Keys work from the moment the session is open. A session that is lost (the portal
// quit, or closed it) is opened again by itself. A key bound with modifiers puts its modifier
// keys down with it, as the desktop only reports the whole shortcut.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/key_state_source.h"

class QDBusConnection;
class QDBusMessage;
class QSocketNotifier;

namespace hotkeys {

class PortalSession;

// The key as the desktop's shortcut settings write it ("F1", "Pause", "CTRL+F5" without the
// modifiers here): the preferred trigger, also the shortcut's id. Empty for a key the portal
// cannot be asked for.
std::string portalTriggerOfKey(int virtualKey);
// The same with modifiers (bits of key_chord.h), in the shortcuts syntax: "CTRL+SHIFT+F5".
std::string portalTriggerOfChord(int virtualKey, int modifiers);

class PortalKeySource : public KeyStateSource {
  public:
    // What the portal did last, for the log and tests.
    enum class State { kIdle, kOpening, kOpen, kRefused, kLost };

    // Talks to the portal over `bus`; a bus that is not connected (tests) opens nothing, and
    // the events come from the calls below.
    explicit PortalKeySource(const QDBusConnection& bus);
    ~PortalKeySource() override;
    PortalKeySource(const PortalKeySource&) = delete;
    PortalKeySource& operator=(const PortalKeySource&) = delete;

    // Whether `bus` has the portal: running, or started on the first call.
    static bool busHasPortal(const QDBusConnection& bus);

    void read(KeyStateSnapshot& snapshot) override;
    int changeDescriptor() const override { return changed_; }
    // Opens the session with one shortcut per key the portal can bind. Called again with other
    // keys (a user's own key set or cleared), it binds the new list in the open session.
    void watchKeys(const std::vector<WatchedKey>& keys) override;

    // Where the portal refuses the session (no global shortcuts on this desktop), the keys come
    // from the source `fallback` makes then, if it makes one. Set before watchKeys.
    void setFallback(std::function<std::unique_ptr<KeyStateSource>()> fallback);

    State state() const { return state_; }
    // The ids of the shortcuts asked for, in order.
    const QStringList& shortcutIds() const { return ids_; }

    // What the session reports; the D-Bus side calls these, tests too. Events of a session
    // other than the open one change nothing.
    void sessionOpened(const QString& sessionHandle);
    void shortcutActivated(const QString& sessionHandle, const QString& shortcutId);
    void shortcutDeactivated(const QString& sessionHandle, const QString& shortcutId);
    // The session is gone: every key it held down is up.
    void sessionLost();
    // The portal will not give a session.
    void sessionRefused(const QString& why);

  private:
    int indexOfShortcut(const QString& shortcutId) const;
    void setActive(int index, bool active);
    void releaseAll();
    void signalChange();
    void drainChange();

    int changed_ = -1;  // eventfd, written on each change
    State state_ = State::kIdle;
    QString session_;
    QStringList ids_;
    std::vector<WatchedKey> keys_;  // the key of each id
    std::vector<bool> active_;      // each id's shortcut, between Activated and Deactivated
    std::array<int, 256> down_{};   // how many active shortcuts hold each key down
    std::array<bool, 256> pressed_{};
    std::unique_ptr<PortalSession> portal_;
    std::function<std::unique_ptr<KeyStateSource>()> fallbackMaker_;
    std::unique_ptr<KeyStateSource> fallback_;
    std::unique_ptr<QSocketNotifier> fallbackNotifier_;
};

}  // namespace hotkeys
