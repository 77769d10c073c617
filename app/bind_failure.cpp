#include "app/bind_failure.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "app/device_scan.h"
#include "ui/message_box.h"

namespace app {

void reportBindFailure(DeviceScan& scan, const std::string& title, const std::string& message,
                       const ui::ErrorBox& box) {
    auto show = [&title, &message, &box] {
        box(QString::fromStdString(title), QString::fromStdString(message));
    };
    // From the start-up worker: shown by the GUI thread, which waits for that worker.
    if (scan.runOnWaitingThread(show)) return;
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QThread::currentThread() == application->thread())
            show();
        else
            QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
    }
}

}  // namespace app
