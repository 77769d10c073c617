/*
 * Serves a GlobalShortcuts portal backend over D-Bus. GlobalShortcutsAdaptor takes the frontend's
 * calls, SessionAdaptor closes one session, and ControlAdaptor lets a test press and release
 * shortcuts; all three forward to ShortcutsBackend. That backend keeps the bound shortcuts per
 * session handle and the exported session objects. A session must be created before BindShortcuts
 * stores anything for it, and firing reaches only sessions whose list holds the id. main registers
 * the D-Bus types and exports every object before claiming any name.
 */
#include "tests/support/shortcuts_backend/shortcuts_backend.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QDateTime>
#include <cstdio>

#include "tests/support/shortcuts_backend/notifier_watcher.h"

namespace testsupport {

namespace {

// Every portal method here answers with this response code, which means success.
constexpr uint kSuccess = 0;

// Comma-joined ids for log lines, such as "play,stop"; empty for no shortcuts.
QString ids(const hotkeys::PortalShortcuts& shortcuts) {
    QStringList out;
    for (const hotkeys::PortalShortcut& shortcut : shortcuts) out << shortcut.id;
    return out.join(',');
}

}  // namespace

GlobalShortcutsAdaptor::GlobalShortcutsAdaptor(ShortcutsBackend& backend)
    : QDBusAbstractAdaptor(&backend), backend_(backend) {}

uint GlobalShortcutsAdaptor::CreateSession(const QDBusObjectPath& handle,
                                           const QDBusObjectPath& session, const QString& appId,
                                           const QVariantMap& options, QVariantMap& results) {
    Q_UNUSED(handle);
    backend_.say(QStringLiteral("CreateSession %1 app '%2' options %3")
                     .arg(session.path(), appId, QStringList(options.keys()).join(',')));
    // openSession closes any session already at this handle first, so a repeated CreateSession
    // starts with no bindings.
    backend_.openSession(session.path());
    results.insert(QStringLiteral("session_handle"), session.path());
    return kSuccess;
}

uint GlobalShortcutsAdaptor::BindShortcuts(const QDBusObjectPath& handle,
                                           const QDBusObjectPath& session,
                                           const hotkeys::PortalShortcuts& shortcuts,
                                           const QString& parentWindow, const QVariantMap& options,
                                           QVariantMap& results) {
    Q_UNUSED(handle);
    Q_UNUSED(parentWindow);
    Q_UNUSED(options);
    backend_.say(QStringLiteral("BindShortcuts %1 %2").arg(session.path(), ids(shortcuts)));
    hotkeys::PortalShortcuts bound;
    for (const hotkeys::PortalShortcut& shortcut : shortcuts) {
        // Bound as asked: the trigger it prefers (else its id) is the one it gets.
        QVariantMap properties = shortcut.properties;
        // trigger_description takes preferred_trigger when one is given, else the id. {id "f1",
        // preferred_trigger "F1"} gets "F1", and plain "f1" gets "f1". All other properties are
        // kept.
        properties.insert(
            QStringLiteral("trigger_description"),
            shortcut.properties.value(QStringLiteral("preferred_trigger"), shortcut.id));
        bound.append({shortcut.id, properties});
    }
    // bind drops shortcuts for a handle CreateSession never opened, yet the reply below still
    // returns them all as bound.
    backend_.bind(session.path(), bound);
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
    return kSuccess;
}

uint GlobalShortcutsAdaptor::ListShortcuts(const QDBusObjectPath& handle,
                                           const QDBusObjectPath& session, QVariantMap& results) {
    Q_UNUSED(handle);
    backend_.say(QStringLiteral("ListShortcuts %1").arg(session.path()));
    // boundIn returns an empty list for an unknown handle.
    results.insert(QStringLiteral("shortcuts"),
                   QVariant::fromValue(backend_.boundIn(session.path())));
    return kSuccess;
}

SessionAdaptor::SessionAdaptor(QObject* session, ShortcutsBackend& backend, QString path)
    : QDBusAbstractAdaptor(session), backend_(backend), path_(std::move(path)) {}

void SessionAdaptor::Close() {
    backend_.say(QStringLiteral("Close %1").arg(path_));
    backend_.closeSession(path_);
}

ControlAdaptor::ControlAdaptor(QObject* control, ShortcutsBackend& backend)
    : QDBusAbstractAdaptor(control), backend_(backend) {}

int ControlAdaptor::Press(const QString& shortcutId) { return backend_.fire(shortcutId, true); }

int ControlAdaptor::Release(const QString& shortcutId) { return backend_.fire(shortcutId, false); }

QStringList ControlAdaptor::Bound() const { return backend_.bound(); }

ShortcutsBackend::ShortcutsBackend(QDBusConnection bus) : bus_(std::move(bus)) {
    // Parented to this object. The pointer is kept so that fire can emit this adaptor's signals.
    shortcuts_ = new GlobalShortcutsAdaptor(*this);
    new ControlAdaptor(&control_, *this);
    // ExportAdaptors publishes only the adaptors' interfaces at this path, not the object's own
    // members.
    bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                        QDBusConnection::ExportAdaptors);
    bus_.registerObject(QStringLiteral("/control"), &control_, QDBusConnection::ExportAdaptors);
}

void ShortcutsBackend::say(const QString& line) const {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void ShortcutsBackend::openSession(const QString& path) {
    // Closing first frees the path, because registerObject refuses a path that is already
    // registered.
    closeSession(path);
    auto* session = new QObject(this);
    new SessionAdaptor(session, *this, path);
    bus_.registerObject(path, session, QDBusConnection::ExportAdaptors);
    sessions_.insert(path, {});
    sessionObjects_.insert(path, session);
}

void ShortcutsBackend::closeSession(const QString& path) {
    // take removes the entry and returns null for an unknown handle, so closing twice does nothing
    // more.
    if (QObject* session = sessionObjects_.take(path)) {
        bus_.unregisterObject(path);
        // deleteLater instead of delete, because Close arrives through this object's own adaptor,
        // which must outlive that call.
        session->deleteLater();
    }
    sessions_.remove(path);
}

void ShortcutsBackend::bind(const QString& path, const hotkeys::PortalShortcuts& shortcuts) {
    // The contains check keeps operator[] from creating a session that was never opened.
    if (sessions_.contains(path)) sessions_[path] = shortcuts;
}

int ShortcutsBackend::fire(const QString& shortcutId, bool down) {
    int fired = 0;
    // One millisecond timestamp is shared by every session this call fires in.
    const auto timestamp = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch());
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        bool has = false;
        for (const hotkeys::PortalShortcut& shortcut : it.value())
            has = has || shortcut.id == shortcutId;
        if (!has) continue;
        const QDBusObjectPath session(it.key());
        if (down)
            emit shortcuts_->Activated(session, shortcutId, timestamp, {});
        else
            emit shortcuts_->Deactivated(session, shortcutId, timestamp, {});
        // With two sessions both binding "f1", Press("f1") emits Activated twice and returns 2.
        ++fired;
    }
    say(QStringLiteral("%1 %2 in %3 sessions")
            .arg(down ? "Activated" : "Deactivated", shortcutId)
            .arg(fired));
    return fired;
}

QStringList ShortcutsBackend::bound() const {
    QStringList out;
    // QMap iterates in key order, so the lines come sorted by session handle.
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it)
        for (const hotkeys::PortalShortcut& shortcut : it.value())
            out << it.key() + " " + shortcut.id;
    return out;
}

}  // namespace testsupport

// sb_shortcuts_backend <bus name>: serves on the session bus under that name, and as the tray's
// org.kde.StatusNotifierWatcher, until killed.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bus name>\n", argv[0]);
        return 2;
    }
    // Qt 6.4 finds no adaptor method that takes a type it has not been told of by the name the
    // method's declaration spells: QDBusObjectPath too, and the list by its alias.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<hotkeys::PortalShortcut>();
    qDBusRegisterMetaType<hotkeys::PortalShortcuts>();
    qRegisterMetaType<hotkeys::PortalShortcuts>("hotkeys::PortalShortcuts");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    testsupport::ShortcutsBackend backend(bus);
    QObject watcher;
    new testsupport::NotifierWatcherAdaptor(&watcher);
    bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                       QDBusConnection::ExportAdaptors);
    // The names last: whoever waits for them finds the objects there.
    for (const QString& name :
         {QString::fromLocal8Bit(argv[1]), QStringLiteral("org.kde.StatusNotifierWatcher")}) {
        // Fails when another connection already owns the name; the program then exits with 1
        // rather than serve half-named.
        if (!bus.registerService(name)) {
            std::fprintf(stderr, "cannot own %s: %s\n", qPrintable(name),
                         qPrintable(bus.lastError().message()));
            return 1;
        }
    }
    // Printed only after both names are owned, so a test that waits for this line finds every
    // object reachable.
    backend.say(QStringLiteral("ready"));
    return application.exec();
}
