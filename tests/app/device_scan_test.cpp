// The start-up worker that writes the audio module, loads it and lists its devices while the
// window is built: the list it fills is the one the GUI thread would have filled, the module
// file it writes is the program's own, and a module that cannot be bound is reported on the
// thread that waits for it, which then ends with status 1.
#include "app/device_scan.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/device_list.h"
#include "app/program.h"
#include "audio/bass_binding.h"
#include "launcher/file_locations.h"
#include "resources/store.h"
#include "tests/support/test_base.h"

namespace fs = std::filesystem;

namespace {

std::vector<QString> items(const QComboBox& list) {
    std::vector<QString> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
    return out;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One scan per process: each case runs in a process of its own.
class DeviceScanTest : public testsupport::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The scan, then the same list filled with the names asked for on this thread (a scan
// already taken asks afresh).
void fillBothWays(const fs::path& run) {
    // The module beside the program is a link to the recording library: a link is left as
    // it is, so the worker writes nothing and loads that library.
    fs::create_symlink(testsupport::recordingLibraryFile(), run / ".bass.so");
    setenv("SB_BASS_DEVICES", "Default;扬声器 (Speakers);;Headset", 1);
    setenv("SB_BASS_LOG", (run / "calls.log").c_str(), 1);
    app::Program program(launcher::portableFileLocations(run.string()));
    if (program.deviceScan().started()) std::exit(2);
    program.startDeviceScan();
    if (!program.deviceScan().started()) std::exit(3);

    QComboBox scanned;
    app::OutputDeviceList::attach(&scanned, nullptr, program);
    QComboBox direct;
    app::OutputDeviceList::attach(&direct, nullptr, program);
    // A missing device leaves later ones out, as the device loop always did.
    const std::vector<QString> expected = {QStringLiteral("Default"),
                                           QString::fromUtf8("扬声器 (Speakers)")};
    if (items(scanned) != expected || items(direct) != expected) std::exit(4);
    if (scanned.currentIndex() != 0 || scanned.itemData(1).toInt() != 2) std::exit(5);
    if (!fs::is_symlink(run / ".bass.so")) std::exit(6);
    std::exit(0);
}

TEST_F(DeviceScanTest, FillsTheListAsTheGuiThreadWould) {
    EXPECT_EXIT(fillBothWays(temporary.path), testing::ExitedWithCode(0), "");
}

// A first start: the worker writes the program's own module beside it, then loads that one.
void firstStart(const fs::path& run) {
    const launcher::FileLocations files = launcher::portableFileLocations(run.string());
    app::Program program(files);
    program.startDeviceScan();
    program.deviceScan().takeDeviceNames(program.audioLibrary());
    const resources::Bytes image = resources::audioLibraryImage().content();
    const std::string written = readBytes(files.moduleFile);
    const bool same = written.size() == image.size() &&
                      std::equal(image.begin(), image.end(),
                                 reinterpret_cast<const std::uint8_t*>(written.data()));
    std::exit(same ? 0 : 7);
}

TEST_F(DeviceScanTest, WritesTheProgramsModuleAtAFirstStart) {
    EXPECT_EXIT(firstStart(temporary.path), testing::ExitedWithCode(0), "");
}

// As the program's reporter does: the report is handed to the thread waiting for the scan.
void handOverReport(app::DeviceScan& scan, const std::string& title) {
    const bool handedOver = scan.runOnWaitingThread([&title] {
        const bool onGui = QThread::currentThread() == qApp->thread();
        std::fprintf(stderr, "report of %s on the %s thread\n", title.c_str(),
                     onGui ? "GUI" : "worker");
        std::fflush(stderr);
    });
    if (!handedOver) std::fprintf(stderr, "report not handed over\n");
}

void scanWithModule(const std::string& module) {
    launcher::FileLocations files;
    files.runDirectory = fs::path(module).parent_path().string();
    files.portable = false;  // nothing written: the bad module stays as it is
    files.moduleFile = module;
    app::DeviceScan scan;
    audio::bass::Binding library(module, [&scan](const std::string& title, const std::string&) {
        handOverReport(scan, title);
    });
    scan.start(files, library);
    QThread::msleep(50);  // the worker fails while this thread still "builds the window"
    scan.takeDeviceNames(library);
    std::exit(0);  // not reached: the failure ends the process
}

// Modules that cannot be bound: reported on the waiting GUI thread, then status 1.
TEST_F(DeviceScanTest, ABindFailureOnTheWorkerIsReportedOnTheWaitingThread) {
    const std::string garbage = temporary.file("garbage.so");
    std::ofstream(garbage) << "not a module";
    const std::string missing = temporary.file("missing.so");
    for (const std::string& module : {garbage, missing}) {
        SCOPED_TRACE(module);
        // A missing module file falls back to libbass.so through the loader's search; the
        // test process has none there.
        EXPECT_EXIT(scanWithModule(module), testing::ExitedWithCode(1),
                    "cannot bind BASS_GetDeviceInfo(.|\n)*report of .*: BASS_GetDeviceInfo on "
                    "the GUI thread");
    }
}

}  // namespace
