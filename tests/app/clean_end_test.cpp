// The ends of a run besides a close of the window, each in a process of its own: a caught signal
// reaches the event loop once and a second one ends the process as it would uncaught; an abrupt
// end (exit() from the toolkit, Xlib's I/O error) runs the clean-up once, in the process that
// asked for it, and keeps its status.
#include "app/clean_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/temporary_directory.h"

// After Qt's headers: Xlib defines names they use.
#include <X11/Xlib.h>

namespace {

using testsupport::readFile;
using testsupport::TemporaryDirectory;

class CleanEndTest : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Catches the end signals, raises `number` twice and reports on stderr what reached the loop
// in between; the second one ends the process.
void raiseTwice(int number) {
    app::catchEndSignals();
    QObject context;
    std::string seen;
    app::onEndSignal(&context, [&seen](int signal) { seen += std::to_string(signal) + ";"; });
    raise(number);
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "seen %s\n", seen.c_str());
    raise(number);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::exit(0);  // not reached: the second signal ends the process
}

TEST_F(CleanEndTest, SignalReachesTheLoopOnceAndASecondEndsTheProcess) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(raiseTwice(number), testing::KilledBySignal(number),
                    "seen " + std::to_string(number) + ";\n");
    }
}

TEST_F(CleanEndTest, SignalCaughtBeforeTheLoopWatchesWaitsForIt) {
    auto early = [] {
        app::catchEndSignals();
        raise(SIGTERM);  // before anyone watches
        QObject context;
        int seen = 0;
        app::onEndSignal(&context, [&seen](int signal) { seen = signal; });
        for (int i = 0; i < 200 && seen == 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::exit(seen == SIGTERM ? 0 : 1);
    };
    EXPECT_EXIT(early(), testing::ExitedWithCode(0), "");
}

// Appends one line to `file` per clean-up run.
void armCleanUp(const std::string& file) {
    app::cleanUpOnAbruptEnd([file] {
        if (std::FILE* f = std::fopen(file.c_str(), "a")) {
            std::fprintf(f, "cleaned up\n");
            std::fclose(f);
        }
    });
}

TEST_F(CleanEndTest, ExitRunsTheCleanUpOnceAndKeepsItsStatus) {
    TemporaryDirectory directory;
    const std::string file = directory.file("log");
    // Forked without a new start, so the child writes to this test's directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    auto end = [&file] {
        armCleanUp(file);
        // A forked child ending through exit() cleans up nothing of its parent's.
        const pid_t child = fork();
        if (child == 0) std::exit(0);
        waitpid(child, nullptr, 0);
        // As the toolkit does when it finds its X connection broken.
        std::exit(3);
    };
    EXPECT_EXIT(end(), testing::ExitedWithCode(3), "");
    EXPECT_EQ(readFile(file), "cleaned up\n");
}

TEST_F(CleanEndTest, XlibIOErrorRunsTheCleanUpAndEnds) {
    TemporaryDirectory directory;
    const std::string file = directory.file("log");
    GTEST_FLAG_SET(death_test_style, "fast");
    auto end = [&file] {
        armCleanUp(file);
        // The handler in place now is ours; Xlib calls it when a display's connection breaks,
        // from whichever thread found it.
        XIOErrorHandler handler = XSetIOErrorHandler(nullptr);
        std::thread([handler] { handler(nullptr); }).join();
        std::exit(0);  // not reached
    };
    EXPECT_EXIT(end(), testing::ExitedWithCode(1), "X server");
    EXPECT_EQ(readFile(file), "cleaned up\n");
}

}  // namespace
