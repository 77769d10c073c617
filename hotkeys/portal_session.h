#pragma once
// The D-Bus side of PortalKeySource: one global-shortcuts session of the portal, opened in the
// background and opened again when lost. GUI thread only.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace hotkeys {

class PortalKeySource;

// One shortcut as the portal takes it: (sa{sv}), the id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

class PortalSession : public QObject {
    Q_OBJECT

  public:
    PortalSession(const QDBusConnection& bus, PortalKeySource& keys);
    ~PortalSession() override;

    // Opens a session for these shortcuts, and again whenever it is lost.
    void open(const PortalShortcuts& shortcuts);
    // The shortcuts change: bound in the open session, or in the one being opened.
    void rebind(const PortalShortcuts& shortcuts);

  private slots:
    void onCreated(const QDBusMessage& response);
    void onBound(const QDBusMessage& response);
    void onActivated(const QDBusMessage& signal);
    void onDeactivated(const QDBusMessage& signal);
    void onClosed(const QDBusMessage& signal);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

  private:
    void createSession();
    void bindShortcuts();
    // Closes the open session and opens it again with the current shortcuts.
    void reopen();
    // Listens for the Response of a request with this token; returns its path.
    QString expectResponse(const QString& token, const char* slot);
    void forgetResponse(const QString& path, const char* slot);
    // Forgets the session and opens another after `retryMs`.
    void lose(const char* why, int retryMs);
    QString nextToken();

    QDBusConnection bus_;
    PortalKeySource& keys_;
    PortalShortcuts shortcuts_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer retry_;
    QString session_;
    QString createRequest_;  // the request of a CreateSession not answered yet
    bool opening_ = false;
    bool wanted_ = false;
    int requests_ = 0;
    int sessionsLost_ = 0;
    int spareToken_ = 0;        // 0: the usual session token
    int shortcutsChanged_ = 0;  // counts rebind()s
    int sessionShortcuts_ = 0;  // the count when the open (or opening) session was asked for
    bool reopening_ = false;
};

}  // namespace hotkeys

Q_DECLARE_METATYPE(hotkeys::PortalShortcut)
