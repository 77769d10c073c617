#include "ui/banner.h"

#include <QLabel>
#include <QMetaObject>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "ui/deployment.h"
#include "ui/main_window.h"
#include "ui/transparent_label.h"

namespace ui {

int BannerDirection = 0;

namespace {

constexpr int kSteps = 20;
const char* const kMoverName = "banner_mover";

// What a run's thread shares with the label. The mover, a child of the label, clears `mover`
// before it goes, so a thread that still runs after the window is destroyed posts nothing.
struct Channel {
    std::mutex mutex;
    QObject* mover = nullptr;
};

class BannerMover : public QObject {
  public:
    explicit BannerMover(QWidget* label) : QObject(label), channel(std::make_shared<Channel>()) {
        setObjectName(QString::fromLatin1(kMoverName));
        channel->mover = this;
    }
    ~BannerMover() override {
        std::lock_guard lock(channel->mutex);
        channel->mover = nullptr;
    }

    QWidget* label() const { return static_cast<QWidget*>(parent()); }

    const std::shared_ptr<Channel> channel;
    bool moving = false;  // GUI thread only
};

QWidget* bannerLabel(MainWindow& window) { return window.controls().bannerLabel; }

BannerMover* moverOf(QWidget* label, bool create) {
    auto* found = dynamic_cast<BannerMover*>(
        label->findChild<QObject*>(QString::fromLatin1(kMoverName), Qt::FindDirectChildrenOnly));
    if (!found && create) found = new BannerMover(label);
    return found;
}

// A step travels to the GUI thread inside Qt's event queue, whose own locking happens where
// ThreadSanitizer cannot see it (Qt is not built with it). Posting under this lock and taking it
// first thing on arrival makes the hand-over of the step's data visible to it as well.
std::mutex g_stepPostMutex;

// The run's thread: sleeps, then hands the step to the GUI thread, which reads the top just
// before it writes it.
void runSteps(std::shared_ptr<Channel> channel, int step, std::chrono::milliseconds pause) {
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(pause);
        std::lock_guard lock(channel->mutex);
        if (!channel->mover) return;
        auto* mover = static_cast<BannerMover*>(channel->mover);
        const bool last = i == kSteps;
        std::lock_guard posting(g_stepPostMutex);
        QMetaObject::invokeMethod(
            mover,
            [mover, step, last] {
                { const std::lock_guard arrived(g_stepPostMutex); }
                QWidget* label = mover->label();
                label->move(label->x(), label->y() + step);
                if (last) mover->moving = false;
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

void setBannerText(MainWindow& window) {
    window.controls().bannerLabel->setText(QString::fromUtf8(" Zorvan音频调试QQ：") +
                                           QString::fromUtf8(kAccountNumber) + QLatin1Char('\n') +
                                           QString::fromUtf8(" Zorvan音频专业声卡调试"));
}

void startBannerRun(MainWindow& window, std::chrono::milliseconds stepPause) {
    QWidget* label = bannerLabel(window);
    if (!label) return;
    BannerMover* mover = moverOf(label, true);
    if (mover->moving) return;  // one run at a time

    const int direction = (BannerDirection & 1) ^ 1;
    try {
        std::thread(runSteps, mover->channel, direction == 1 ? -1 : 1, stepPause).detach();
    } catch (const std::system_error&) {
        // That tick moves nothing; the next run that starts goes the way this one would have.
        return;
    }
    BannerDirection = direction;
    mover->moving = true;
}

bool bannerRunMoving(MainWindow& window) {
    QWidget* label = bannerLabel(window);
    BannerMover* mover = label ? moverOf(label, false) : nullptr;
    return mover && mover->moving;
}

}  // namespace ui
