// In-process figures of the hotkey path with the X11 source and the real Qt poll timer
// (polling on change, as the program does):
//   hotkey_latency [presses]   key press (XTest) to the start of the fired entry's thread,
//                              median, p99 and worst over N presses (default 200)
//   hotkey_latency --idle S    CPU used by the poll alone over S seconds, % of one core
// Needs an X display with XInput 2.2 and XTest.

// Qt before Xlib, whose macros (Bool, Status ...) would break it.
#include <QCoreApplication>
#include <QTimer>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "hotkeys/hotkey_service.h"
#include "hotkeys/x11_key_source.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
std::condition_variable g_fired;
Clock::time_point g_firedAt;
int g_fires = 0;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void measureLatency(int presses) {
    Display* keyboard = XOpenDisplay(nullptr);
    const KeyCode f9 = XKeysymToKeycode(keyboard, XK_F9);
    std::mt19937 random(42);
    // Held and released for 20 to 40 ms, as fingers do: every phase of a 10 ms tick.
    std::uniform_int_distribution<int> gap(20, 40);
    std::vector<double> latencies;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < presses; ++i) {
        std::unique_lock lock(g_mutex);
        const int before = g_fires;
        lock.unlock();
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(keyboard, f9, True, CurrentTime);
        XFlush(keyboard);
        lock.lock();
        if (!g_fired.wait_for(lock, std::chrono::seconds(1), [&] { return g_fires > before; })) {
            std::fprintf(stderr, "press %d never fired\n", i);
        } else {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(g_firedAt - pressed).count());
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        XTestFakeKeyEvent(keyboard, f9, False, CurrentTime);
        XFlush(keyboard);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
    }
    XCloseDisplay(keyboard);
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return;
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
    };
    std::printf(
        "key press to action thread start, %zu of %d presses: median %.2f ms, p99 %.2f ms, "
        "worst %.2f ms\n",
        latencies.size(), presses, at(0.5), at(0.99), latencies.back());
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    auto source = hotkeys::X11KeySource::open(nullptr, &why);
    if (!source) {
        std::fprintf(stderr, "hotkey_latency: needs an X display with XInput 2.2 and XTest: %s\n",
                     why.c_str());
        return 1;
    }
    const bool idle = argc > 2 && std::strcmp(argv[1], "--idle") == 0;
    const int count = idle ? std::atoi(argv[2]) : (argc > 1 ? std::atoi(argv[1]) : 200);

    QCoreApplication application(argc, argv);
    hotkeys::HotkeyService service(std::move(source));
    for (int key = 112; key <= 123; ++key)
        service.RegisterHotkey(
            [](std::int32_t) {
                std::lock_guard lock(g_mutex);
                g_firedAt = Clock::now();
                ++g_fires;
                g_fired.notify_all();
            },
            key, 0, 0, 0);

    if (idle) {
        const double cpu0 = cpuSeconds();
        const auto wall0 = Clock::now();
        QTimer::singleShot(count * 1000, &application, &QCoreApplication::quit);
        application.exec();
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        std::printf("poll alone, idle for %.1f s: %.3f s CPU = %.3f %% of one core\n", wall, cpu,
                    100 * cpu / wall);
        return 0;
    }
    std::thread driver([&] {
        measureLatency(count);
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit);
    });
    application.exec();
    driver.join();
    return 0;
}
