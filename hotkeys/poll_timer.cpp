/*
 * Wires a PollDriver to Qt. A PollHost, parented to the application, owns a precise QTimer and, in
 * change mode, a QSocketNotifier on the source's descriptor. It forwards timeouts to onTick and
 * readability to onChange. PollTimer reaches the host only through a QPointer, so whichever comes
 * first, its destructor or the application's teardown, deletes it, and the other finds null.
 */
#include "hotkeys/poll_timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace hotkeys {

namespace {

// The timer, the watch on the source's change descriptor and the driver between them.
class PollHost : public QObject {
  public:
    PollHost(QObject* parent, HotkeyService& service, int periodMs, PollMode mode, int descriptor)
        : QObject(parent),
          timer_(new QTimer(this)),
          driver_(mode,
                  {[timer = QPointer<QTimer>(timer_)] {
                       // Guarded by a QPointer: once the timer is gone, start and stop do nothing.
                       if (timer) timer->start();
                   },
                   [timer = QPointer<QTimer>(timer_)] {
                       if (timer) timer->stop();
                   }},
                  service) {
        setObjectName(QStringLiteral("hotkeyPoll"));
        timer_->setObjectName(QStringLiteral("hotkeyTimer6661"));
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(periodMs);
        connect(timer_, &QTimer::timeout, this, [this] { driver_.onTick(); });
        if (mode == PollMode::kOnChange) {
            auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
            notifier->setObjectName(QStringLiteral("hotkeyChanges"));
            connect(notifier, &QSocketNotifier::activated, this, [this] { driver_.onChange(); });
        }
        // Runs after the connections are made, so the first timeout already reaches the driver.
        driver_.begin();
    }
    const PollDriver& driver() const { return driver_; }

  private:
    QTimer* timer_;
    PollDriver driver_;
};

}  // namespace

struct PollTimer::Host {
    QPointer<PollHost> object;
};

PollTimer::PollTimer(HotkeyService& service, int periodMs, PollMode mode, int changeDescriptor)
    : host_(std::make_unique<Host>()) {
    // The timer lives on the thread that registers, the GUI thread.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    host_->object = new PollHost(application, service, periodMs, mode, changeDescriptor);
}

// Deleting a null QPointer's data does nothing, which covers both a host never created and one the
// application already deleted.
PollTimer::~PollTimer() { delete host_->object.data(); }

const PollDriver* PollTimer::driver() const {
    return host_->object ? &host_->object->driver() : nullptr;
}

}  // namespace hotkeys
