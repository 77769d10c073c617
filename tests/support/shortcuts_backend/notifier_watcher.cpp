#include "tests/support/shortcuts_backend/notifier_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

namespace testsupport {

NotifierWatcherAdaptor::NotifierWatcherAdaptor(QObject* watcher) : QDBusAbstractAdaptor(watcher) {}

void NotifierWatcherAdaptor::RegisterStatusNotifierItem(const QString& service) {
    // An item may name its object path instead of its bus name; then the caller is the item.
    const QString item = service.startsWith('/') ? QStringLiteral("(path) ") + service : service;
    items_.append(item);
    std::printf("RegisterStatusNotifierItem %s\n", qPrintable(item));
    std::fflush(stdout);
    emit StatusNotifierItemRegistered(item);
}

void NotifierWatcherAdaptor::RegisterStatusNotifierHost(const QString& service) {
    Q_UNUSED(service);
    emit StatusNotifierHostRegistered();
}

}  // namespace testsupport
