#include "hotkeys/poll_timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

#include "hotkeys/hotkey_poller.h"
#include "hotkeys/source_choice.h"

namespace hotkeys {

namespace {

PollTimerStarter g_starter;

void startQtTimer(int periodMs) {
    // The timer lives on the thread that registers, the GUI thread, and belongs to the
    // application so that it ends with it. Without an application there is nothing to run
    // it: the request fails quietly and the hotkeys never fire.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (!keyStateSource()) installKeyStateSource(chooseKeyStateSource());
    auto* timer = new QTimer(application);
    timer->setObjectName(QStringLiteral("hotkeyTimer6661"));
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [] { HotkeyPoller(); });
    timer->start(periodMs);
}

}  // namespace

void startPollTimer(int periodMs) {
    if (g_starter)
        g_starter(periodMs);
    else
        startQtTimer(periodMs);
}

void setPollTimerStarter(PollTimerStarter starter) { g_starter = std::move(starter); }

}  // namespace hotkeys
