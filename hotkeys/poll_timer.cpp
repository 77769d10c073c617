#include "hotkeys/poll_timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <utility>

#include "hotkeys/hotkey_poller.h"
#include "hotkeys/source_choice.h"

namespace hotkeys {

namespace {

PollTimerStarter g_starter;
std::optional<PollMode> g_mode;

// The timer, the watch on the source's change descriptor and the driver between them. Belongs
// to the application, so that it ends with it.
class PollHost : public QObject {
  public:
    PollHost(QObject* parent, int periodMs, PollMode mode, int descriptor)
        : QObject(parent),
          timer_(new QTimer(this)),
          driver_(mode, {[timer = QPointer<QTimer>(timer_)] {
                             if (timer) timer->start();
                         },
                         [timer = QPointer<QTimer>(timer_)] {
                             if (timer) timer->stop();
                         }}) {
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
        driver_.begin();
    }
    const PollDriver& driver() const { return driver_; }

  private:
    QTimer* timer_;
    PollDriver driver_;
};

QPointer<PollHost> g_host;

void startQtTimer(int periodMs) {
    // The timer lives on the thread that registers, the GUI thread. Without an application
    // there is nothing to run it: the request fails quietly and the hotkeys never fire.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (!keyStateSource()) installKeyStateSource(chooseKeyStateSource());
    const int descriptor = keyStateSource()->changeDescriptor();
    PollMode mode = descriptor >= 0 ? PollMode::kOnChange : PollMode::kClock;
    if (g_mode) mode = *g_mode;
    if (descriptor < 0) mode = PollMode::kClock;
    g_host = new PollHost(application, periodMs, mode, descriptor);
}

}  // namespace

void startPollTimer(int periodMs) {
    if (g_starter)
        g_starter(periodMs);
    else
        startQtTimer(periodMs);
}

void setPollTimerStarter(PollTimerStarter starter) { g_starter = std::move(starter); }

void setPollMode(std::optional<PollMode> mode) { g_mode = mode; }

const PollDriver* pollDriver() { return g_host ? &g_host->driver() : nullptr; }

}  // namespace hotkeys
