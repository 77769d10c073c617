// The fatal error box of a module that cannot be bound goes through ui::MessageBox: answered
// through setNextAnswer, it returns at once, from the GUI thread and from any other thread, and
// the process still ends with status 1. No test here waits on a modal.
#include <gtest/gtest.h>

#include <QTest>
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
    "cannot bind BASS_Init from [^\n]*/libbass_missing_function\\.so\\)\nbox answered";

// The program's reporter, and a line on stderr once it has returned.
void reportThenSayAnswered(const std::string& title, const std::string& message) {
    app::DeviceScan noScan;  // none started: the box is shown from here
    app::reportBindFailure(noScan, title, message);
    std::fprintf(stderr, "box answered\n");
    std::fflush(stderr);
}

void bindFromModuleWithoutInit() {
    audio::bass::Binding library(
        testsupport::buildDir() + "/tests/recording_audiolib/libbass_missing_function.so",
        reportThenSayAnswered);
    ui::MessageBox::setNextAnswer(QMessageBox::Ok);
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
