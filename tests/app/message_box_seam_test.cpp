// The fatal error box of a module that cannot be bound is shown by the box the reporter is
// given, always on the GUI thread, whichever thread failed to bind; once it returns, the
// process ends with status 1. The box here answers at once: no test waits on a modal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <thread>

#include "app/bind_failure.h"
#include "app/device_scan.h"
#include "audio/bass_binding.h"
#include "tests/support/test_base.h"
#include "ui/message_box.h"

namespace {

// The error line, then the reporter's return.
constexpr char kReported[] =
    "cannot bind BASS_Init from [^\n]*/libbass_missing_function\\.so\\)\n"
    "box on the GUI thread: [^\n]*libbass_missing_function\\.so: BASS_Init\nbox answered";

// Answers at once, saying on which thread it was shown and its title.
void answeringBox(const QString& title, const QString&) {
    const bool onGui = QThread::currentThread() == qApp->thread();
    std::fprintf(stderr, "box on the %s thread: %s\n", onGui ? "GUI" : "other",
                 title.toUtf8().constData());
}

// The program's reporter, and a line on stderr once it has returned.
void reportThenSayAnswered(const std::string& title, const std::string& message) {
    app::DeviceScan noScan;  // none started: the box is shown from here
    app::reportBindFailure(noScan, title, message, answeringBox);
    std::fprintf(stderr, "box answered\n");
    std::fflush(stderr);
}

void bindFromModuleWithoutInit() {
    audio::bass::Binding library(
        testsupport::buildDir() + "/tests/recording_audiolib/libbass_missing_function.so",
        reportThenSayAnswered);
    library.Init(-1, 44100, 0, nullptr, nullptr);
}

TEST(MessageBoxSeamDeathTest, AnsweredOnTheGuiThread) {
    EXPECT_EXIT(bindFromModuleWithoutInit(), testing::ExitedWithCode(1), kReported);
}

TEST(MessageBoxSeamDeathTest, AnsweredForAnotherThreadWhileTheGuiThreadRuns) {
    EXPECT_EXIT(
        {
            std::thread(bindFromModuleWithoutInit).detach();
            QTest::qWait(30000);  // the event loop the box is handed to
        },
        testing::ExitedWithCode(1), kReported);
}

}  // namespace
