#pragma once
// A global-shortcuts backend of the desktop portal for tests, on the session bus: the real
// xdg-desktop-portal frontend takes it through a .portal file, as it takes a desktop's own.
// It binds every shortcut it is asked to bind, keeps each session as an object of its own, and
// fires a shortcut when the test says so (Press, Release on /control). Each call it gets is
// written as one line on stdout.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "hotkeys/portal_session.h"

namespace testsupport {

class ShortcutsBackend;

// org.freedesktop.impl.portal.GlobalShortcuts at /org/freedesktop/portal/desktop.
class GlobalShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

  public:
    explicit GlobalShortcutsAdaptor(ShortcutsBackend& backend);
    uint version() const { return 1; }

  public slots:
    uint CreateSession(const QDBusObjectPath& handle, const QDBusObjectPath& session,
                       const QString& appId, const QVariantMap& options, QVariantMap& results);
    uint BindShortcuts(const QDBusObjectPath& handle, const QDBusObjectPath& session,
                       const hotkeys::PortalShortcuts& shortcuts, const QString& parentWindow,
                       const QVariantMap& options, QVariantMap& results);
    uint ListShortcuts(const QDBusObjectPath& handle, const QDBusObjectPath& session,
                       QVariantMap& results);

  signals:
    void Activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);
    void Deactivated(const QDBusObjectPath& session, const QString& shortcutId,
                     qulonglong timestamp, const QVariantMap& options);
    void ShortcutsChanged(const QDBusObjectPath& session,
                          const hotkeys::PortalShortcuts& shortcuts);

  private:
    ShortcutsBackend& backend_;
};

// org.freedesktop.impl.portal.Session, one object per session at its handle.
class SessionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
    Q_PROPERTY(uint version READ version)

  public:
    SessionAdaptor(QObject* session, ShortcutsBackend& backend, QString path);
    uint version() const { return 1; }

  public slots:
    void Close();

  signals:
    void Closed();

  private:
    ShortcutsBackend& backend_;
    QString path_;
};

// What the test drives, at /control: org.soundboard.test.Shortcuts.
class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.soundboard.test.Shortcuts")

  public:
    ControlAdaptor(QObject* control, ShortcutsBackend& backend);

  public slots:
    // Fires Activated (Press) or Deactivated (Release) of the shortcut in every open session
    // that bound it; how many sessions that was.
    int Press(const QString& shortcutId);
    int Release(const QString& shortcutId);
    // The shortcuts bound in open sessions, as "session id" lines.
    QStringList Bound() const;

  private:
    ShortcutsBackend& backend_;
};

class ShortcutsBackend : public QObject {
  public:
    explicit ShortcutsBackend(QDBusConnection bus);

    void say(const QString& line) const;
    void openSession(const QString& path);
    void closeSession(const QString& path);
    void bind(const QString& path, const hotkeys::PortalShortcuts& shortcuts);
    hotkeys::PortalShortcuts boundIn(const QString& path) const { return sessions_.value(path); }
    int fire(const QString& shortcutId, bool down);
    QStringList bound() const;

  private:
    QDBusConnection bus_;
    QObject control_;  // at /control
    GlobalShortcutsAdaptor* shortcuts_;
    QMap<QString, hotkeys::PortalShortcuts> sessions_;  // by handle
    QMap<QString, QObject*> sessionObjects_;
};

}  // namespace testsupport
