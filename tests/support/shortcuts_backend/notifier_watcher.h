#pragma once
// The desktop's tray for tests: org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, with a
// host registered, so that Qt shows a QSystemTrayIcon as a StatusNotifierItem on the bus. Each
// item registered is written as one line on stdout.

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace testsupport {

class NotifierWatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    explicit NotifierWatcherAdaptor(QObject* watcher);
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

  public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

  private:
    QStringList items_;
};

}  // namespace testsupport
