// One QApplication for the whole test binary. With SB_DESKTOP_DIR set, the tests run on the
// private display that the desktop fixture started (its number is in <dir>/display).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/decorations/test_support.h"

namespace decorations_test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

}  // namespace decorations_test

int main(int argc, char** argv) {
    if (const char* dir = std::getenv("SB_DESKTOP_DIR")) {
        std::ifstream file(std::string(dir) + "/display");
        std::string display;
        if (!(file >> display)) {
            std::fprintf(stderr, "the desktop fixture did not start (no %s/display)\n", dir);
            return 1;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
