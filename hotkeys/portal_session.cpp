#include "hotkeys/portal_session.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "hotkeys/logging.h"
#include "hotkeys/portal_key_source.h"

namespace hotkeys {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";
// The desktop remembers which program owns a key by this token: the same on every start, and
// when a lost session is opened again.
constexpr char kSessionToken[] = "soundboard";
// The KDE backend outlives a portal that quits, and keeps the session and its keys: it answers
// the old session's keys under the old handle, which the new portal does not pass on, and
// refuses a new session under the same handle. The session is closed there first; where that
// fails, later tokens are tried.
constexpr char kKdeBackend[] = "org.freedesktop.impl.portal.desktop.kde";
constexpr char kBackendSessionInterface[] = "org.freedesktop.impl.portal.Session";
constexpr int kSpareTokens = 3;
// The KDE backend's keys live in kglobalaccel. When it quits (or crashes) no one grabs them any
// more, and nothing starts it again until someone asks for a key: a session opened again does,
// through the backend.
constexpr char kKdeKeyService[] = "org.kde.kglobalaccel";

QString sessionToken(int spare) {
    return spare == 0 ? QString(kSessionToken) : QString("%1_%2").arg(kSessionToken).arg(spare);
}

// How long a lost session waits before it is opened again (every start of the timer names its
// wait: start(0) would keep 0 for the next ones).
constexpr int kRetryMs = 1000;

// An object path, sent as one or, by some portals, as a string.
QString pathOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

bool refusesForGood(const QString& error) {
    return error == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface" ||
           error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.AccessDenied" ||
           error == "org.freedesktop.DBus.Error.NotSupported" ||
           // The bus knows the portal but cannot start it.
           error.startsWith("org.freedesktop.DBus.Error.Spawn.");
}

}  // namespace

PortalSession::PortalSession(const QDBusConnection& bus, PortalKeySource& keys)
    : bus_(bus), keys_(keys) {
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &PortalSession::createSession);
    // Activated and Deactivated go to every client of the bus: the source keeps its session's.
    bus_.connect(kService, kPath, kShortcutsInterface, "Activated", this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(kService, kPath, kShortcutsInterface, "Deactivated", this,
                 SLOT(onDeactivated(QDBusMessage)));
    watcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &PortalSession::onOwnerChanged);
    auto* keyService = new QDBusServiceWatcher(kKdeKeyService, bus_,
                                               QDBusServiceWatcher::WatchForUnregistration, this);
    connect(keyService, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // The portal itself is still there: asked at once.
        if (!session_.isEmpty()) lose("the desktop's key service quit", 0);
    });
}

PortalSession::~PortalSession() = default;

void PortalSession::open(const PortalShortcuts& shortcuts) {
    shortcuts_ = shortcuts;
    wanted_ = true;
    createSession();
}

void PortalSession::rebind(const PortalShortcuts& shortcuts) {
    shortcuts_ = shortcuts;
    ++shortcutsChanged_;
    if (!wanted_) {
        if (!shortcuts.isEmpty()) open(shortcuts);
        return;
    }
    // Not open yet: the session being asked for is reopened once it opens (onCreated), a lost
    // one asks with the new list anyway.
    if (session_.isEmpty() || reopening_) return;
    reopen();
}

void PortalSession::reopen() {
    // Newer backends bind the new list in BindShortcuts; the KDE 5.27 backend binds only what
    // CreateSession brings, so the session is closed and made again under the same token, which
    // keeps the keys the desktop gave this program.
    qCInfo(lcKeys, "shortcuts portal: the keys changed; opening the session again");
    reopening_ = true;
    bus_.disconnect(kService, session_, kSessionInterface, "Closed", this,
                    SLOT(onClosed(QDBusMessage)));
    const QDBusMessage close =
        QDBusMessage::createMethodCall(kService, session_, kSessionInterface, "Close");
    session_.clear();
    // Counted as lost: a backend that still holds the old session refuses the new one, and
    // another token is tried then (onCreated) instead of giving up on the portal.
    ++sessionsLost_;
    keys_.sessionLost();
    // The new session under the same handle only once the old one is gone.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(close), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                reopening_ = false;
                if (!wanted_) return;
                if (shortcuts_.isEmpty()) {
                    wanted_ = false;  // asked again by the next rebind with keys
                    return;
                }
                createSession();
            });
}

QString PortalSession::nextToken() { return QString("soundboard_%1").arg(++requests_); }

QString PortalSession::expectResponse(const QString& token, const char* slot) {
    // The request's path is known before the call, so its answer cannot come before the
    // subscription to it.
    QString sender = bus_.baseService().mid(1);
    sender.replace('.', '_');
    const QString path = QString("%1/request/%2/%3").arg(kPath, sender, token);
    bus_.connect(kService, path, kRequestInterface, "Response", this, slot);
    return path;
}

void PortalSession::forgetResponse(const QString& path, const char* slot) {
    bus_.disconnect(kService, path, kRequestInterface, "Response", this, slot);
}

void PortalSession::createSession() {
    if (opening_ || !wanted_ || !session_.isEmpty() || reopening_) return;
    opening_ = true;
    sessionShortcuts_ = shortcutsChanged_;
    const QString token = nextToken();
    const char* slot = SLOT(onCreated(QDBusMessage));
    const QString request = expectResponse(token, slot);
    createRequest_ = request;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kShortcutsInterface, "CreateSession");
    // The KDE 5.27 backend binds only the shortcuts it gets here; later ones bind them in
    // BindShortcuts and leave this out.
    call << QVariantMap{{"handle_token", token},
                        {"session_handle_token", sessionToken(spareToken_)},
                        {"shortcuts", QVariant::fromValue(shortcuts_)}};
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, request, slot](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (!reply.isError()) {
                    // Older portals answer on a path of their own making.
                    if (reply.value().path() != request && createRequest_ == request) {
                        forgetResponse(request, slot);
                        createRequest_ = reply.value().path();
                        bus_.connect(kService, createRequest_, kRequestInterface, "Response", this,
                                     slot);
                    }
                    return;
                }
                forgetResponse(request, slot);
                if (createRequest_ != request) return;  // given up on already
                createRequest_.clear();
                opening_ = false;
                const QString error = reply.error().name();
                if (refusesForGood(error)) {
                    wanted_ = false;
                    keys_.sessionRefused(error + ": " + reply.error().message());
                    return;
                }
                keys_.sessionLost();
                // No portal on the bus, nor one it can start: asked when one comes.
                if (error == "org.freedesktop.DBus.Error.ServiceUnknown") {
                    qCInfo(lcKeys, "shortcuts portal: not on the session bus; waiting for it");
                    return;
                }
                // Not there yet, or gone while starting: tried again.
                qCInfo(lcKeys, "shortcuts portal: %s (%s); trying again", qPrintable(error),
                       qPrintable(reply.error().message()));
                retry_.start(kRetryMs);
            });
}

void PortalSession::onCreated(const QDBusMessage& response) {
    forgetResponse(response.path(), SLOT(onCreated(QDBusMessage)));
    createRequest_.clear();
    opening_ = false;
    const QList<QVariant> arguments = response.arguments();
    if (arguments.size() < 2) return;
    const uint code = arguments[0].toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments[1]);
    const QString handle = pathOf(results.value("session_handle"));
    if (code != 0 && sessionsLost_ > 0 && spareToken_ < kSpareTokens) {
        // The old session is still held under this handle: another one.
        ++spareToken_;
        qCInfo(lcKeys, "shortcuts portal: CreateSession answered %u; trying another token", code);
        keys_.sessionLost();
        retry_.start(kRetryMs);
        return;
    }
    if (code != 0 || handle.isEmpty()) {
        wanted_ = false;
        keys_.sessionRefused(QString("CreateSession answered %1").arg(code));
        return;
    }
    session_ = handle;
    bus_.connect(kService, session_, kSessionInterface, "Closed", this,
                 SLOT(onClosed(QDBusMessage)));
    keys_.sessionOpened(session_);
    if (sessionShortcuts_ != shortcutsChanged_) {
        // The keys changed while it was being opened.
        reopen();
        return;
    }
    bindShortcuts();
}

void PortalSession::bindShortcuts() {
    const QString token = nextToken();
    const char* slot = SLOT(onBound(QDBusMessage));
    const QString request = expectResponse(token, slot);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kShortcutsInterface, "BindShortcuts");
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts_)
         << QString() << QVariantMap{{"handle_token", token}};
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, request, slot](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    forgetResponse(request, slot);
                    qCInfo(lcKeys, "shortcuts portal: BindShortcuts: %s",
                           qPrintable(reply.error().message()));
                } else if (reply.value().path() != request) {
                    forgetResponse(request, slot);
                    bus_.connect(kService, reply.value().path(), kRequestInterface, "Response",
                                 this, slot);
                }
            });
}

void PortalSession::onBound(const QDBusMessage& response) {
    forgetResponse(response.path(), SLOT(onBound(QDBusMessage)));
    const QList<QVariant> arguments = response.arguments();
    if (arguments.size() < 2) return;
    // The keys were bound when the session was made wherever this says nothing (KDE 5.27).
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments[1]);
    const PortalShortcuts bound = qdbus_cast<PortalShortcuts>(results.value("shortcuts"));
    QStringList triggers;
    for (const PortalShortcut& shortcut : bound)
        triggers << shortcut.id + "=" + shortcut.properties.value("trigger_description").toString();
    qCInfo(lcKeys, "shortcuts portal: BindShortcuts answered %u: %s", arguments[0].toUInt(),
           qPrintable(triggers.join(", ")));
}

void PortalSession::onActivated(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() >= 2)
        keys_.shortcutActivated(pathOf(arguments[0]), arguments[1].toString());
}

void PortalSession::onDeactivated(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() >= 2)
        keys_.shortcutDeactivated(pathOf(arguments[0]), arguments[1].toString());
}

void PortalSession::onClosed(const QDBusMessage& signal) {
    if (signal.path() == session_) lose("the portal closed the session", kRetryMs);
}

void PortalSession::onOwnerChanged(const QString&, const QString& oldOwner,
                                   const QString& newOwner) {
    if (!oldOwner.isEmpty() && !session_.isEmpty()) lose("the portal quit", kRetryMs);
    if (!oldOwner.isEmpty() && opening_ && !createRequest_.isEmpty()) {
        // Gone between its answer to CreateSession and the Response.
        forgetResponse(createRequest_, SLOT(onCreated(QDBusMessage)));
        createRequest_.clear();
        opening_ = false;
        keys_.sessionLost();
        retry_.start(kRetryMs);
        return;
    }
    // A portal that comes back (or comes at all) gets asked again.
    if (!newOwner.isEmpty() && session_.isEmpty() && !opening_ && wanted_) retry_.start(0);
}

void PortalSession::lose(const char* why, int retryMs) {
    qCInfo(lcKeys, "shortcuts portal: session lost (%s); opening it again", why);
    bus_.disconnect(kService, session_, kSessionInterface, "Closed", this,
                    SLOT(onClosed(QDBusMessage)));
    // The backend may hold the session on (see kKdeBackend); elsewhere this fails, unheard.
    bus_.asyncCall(
        QDBusMessage::createMethodCall(kKdeBackend, session_, kBackendSessionInterface, "Close"));
    session_.clear();
    ++sessionsLost_;
    keys_.sessionLost();
    // Started again by the bus, the portal answers the next CreateSession.
    retry_.start(retryMs);
}

}  // namespace hotkeys
