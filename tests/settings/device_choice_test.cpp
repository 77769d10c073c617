// The output device list, the stored device at start and the user's choice, against the
// recording audio library loaded through the real binding. The binding keeps its module for
// the process, so each case runs in a child process of its own (this test program, started
// again with the case in its environment).
#include "audio/device_choice.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/device_setting.h"
#include "app/program.h"
#include "audio/bass_binding.h"
#include "base/gbk.h"
#include "tests/settings/test_files.h"

// Runs each device-choice case in a fresh copy of this test program and compares what that child
// saw with the case's expectations. DeviceChoice.Cases writes any stored settings file into a
// temporary directory. runChild then copies the recording library there, builds the child's
// environment from environ plus the case's variables, spawns the program filtered to the child
// test and waits for it. The child builds a combo box, installs the device setting on it and
// applies the operations from SB_CHILD_OPS. It writes the list, the selection and each outcome to
// the result file. The parent then checks that report, the library call log after the first 128
// device queries, the final settings file and the directory's contents.
extern char** environ;

using namespace settingstest;

namespace {

// An unset variable and an empty one both come back as an empty string, so the child treats either
// as missing.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Splits with getline on each separator, so an empty text gives no parts and empty SB_CHILD_OPS
// runs no operation. A final separator, like the last newline of bass.log, adds no empty part.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

// A choice made the way a user makes it: open the drop-down, move to the item, press Enter.
void chooseLikeAUser(QComboBox* list, int index) {
    // Going through the open popup and a key press, rather than setCurrentIndex, is what separates
    // a u<k> choice from a p<k> selection. The cases expect only this path to reopen and save the
    // device, even when the item is already the current one.
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // Lets the popup close and any queued handling run before the caller reads currentIndex.
    QApplication::processEvents();
}

// Turns a readable UTF-8 literal into the bytes base::gbk::fromUtf8 gives, so cases can write
// settings text as text.
std::string G(const char* utf8) { return base::gbk::fromUtf8(utf8); }

}  // namespace

// ---- The child: one case ------------------------------------------------------------------

// Started only by the cases below. Writes what it saw to SB_CHILD_RESULT:
//   items: <value> <text>, ...     the list after start-up
//   selected: <index>
//   file after start: <unchanged|changed|none>
//   <op>: <index>                  each operation and the selection after it
//   f: items: …, selected <index>  the list after the devices changed
//   tooltip: <text>                the list's tooltip at the end, when it has one
TEST(DeviceChoiceChild, DISABLED_Run) {
    // runChild sets this to the case's temporary directory; without it the child can't find the
    // settings file, so it stops before anything starts.
    const std::string runDir = env("SB_CHILD_RUN_DIR");
    ASSERT_FALSE(runDir.empty());
    const std::string settings = audio::settingsFilePath(runDir);
    // Taken before the application and the setting exist, so the comparison below shows whether
    // start-up alone wrote the file.
    const std::optional<std::string> before =
        exists(settings) ? std::optional(readFile(settings)) : std::nullopt;

    int argc = 1;
    char name[] = "device_choice_child";
    char* argv[] = {name, nullptr};
    // QApplication takes argc by reference and argv as char**, and both must outlive it, hence the
    // locals rather than literals.
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    auto* list = new QComboBox(&window);
    list->setGeometry(10, 10, 208, 24);
    window.show();
    app::Program program(launcher::portableFileLocations(runDir));
    // From here on the library calls made on the program's behalf land in the log the parent
    // reads; the window handle is passed as an untyped pointer.
    app::installDeviceSetting(list, reinterpret_cast<void*>(window.winId()), program);

    // Builds the items line from each entry's data as an integer and its text, e.g. "items: 1
    // Default, 2 Test Sink A"; an empty list gives just "items:".
    const auto items = [list] {
        std::string text = "items:";
        for (int i = 0; i < list->count(); ++i)
            text += (i ? ", " : " ") + std::to_string(list->itemData(i).toInt()) + ' ' +
                    list->itemText(i).toStdString();
        return text;
    };
    std::ofstream out(env("SB_CHILD_RESULT"));
    out << items() << "\nselected: " << list->currentIndex() << "\n";
    const std::optional<std::string> after =
        exists(settings) ? std::optional(readFile(settings)) : std::nullopt;
    // A file that exists after start but not before compares unequal to the empty optional and is
    // reported as changed.
    out << "file after start: "
        << (!after            ? "none"
            : after == before ? "unchanged"
                              : "changed")
        << "\n";

    // u<k>: the user chooses item k; p<k>: the program selects item k; f<devices>: the
    // library's devices become these, and the list follows.
    for (const std::string& op : split(env("SB_CHILD_OPS"), ',')) {
        // An f operation rewrites the devices file and then waits, up to 500 rounds of 10 ms, for
        // the list's text to change. If it never does, the line reports the old list instead of
        // failing here.
        if (op[0] == 'f') {
            const std::string before = items();
            // The temporary stream is closed at the end of this statement, so the library can read
            // the whole new list during the wait.
            std::ofstream(env("SB_BASS_DEVICES_FILE"), std::ios::trunc) << op.substr(1);
            for (int i = 0; i < 500 && items() == before; ++i) QTest::qWait(10);
            out << "f: " << items() << ", selected " << list->currentIndex() << "\n";
            continue;
        }
        // k is the combo box index, from zero, so "u2" picks the third item, which the cases fill
        // with device 3.
        int k = std::stoi(op.substr(1));
        if (op[0] == 'u') chooseLikeAUser(list, k);
        if (op[0] == 'p') list->setCurrentIndex(k);
        // Logs the operation with the index after it, e.g. "u2: 2".
        out << op << ": " << list->currentIndex() << "\n";
    }
    // Only written when there is a tooltip, so cases without a notice end after their last
    // operation.
    if (!list->toolTip().isEmpty()) out << "tooltip: " << list->toolTip().toStdString() << "\n";
}

// ---- The cases ----------------------------------------------------------------------------

namespace {

// One scenario: the devices, the stored file and the operations as input, then the expected
// report, the acting library calls and the final file.
struct Case {
    const char* name;
    // Semicolon-separated names for devices 1, 2, 3 and so on; the cases expect the list to stop
    // at the first empty name.
    std::string devices;                // names of devices 1, 2, …; empty = missing device
    std::optional<std::string> stored;  // settings file before start; nullopt: none
    // Comma-separated u<k>, p<k> and f<devices> codes, run in order by the child.
    std::string ops;
    std::string report;                    // what the child saw
    // Every log line after the first 128 that isn't a BASS_GetDeviceInfo query, in order.
    std::vector<std::string> calls;        // library calls after the device loop
    std::optional<std::string> fileAfter;  // settings file at the end; nullopt: none
};

const std::string kThree = "Default;Test Sink A;Test Sink B";
const std::string kThreeItems = "items: 1 Default, 2 Test Sink A, 3 Test Sink B\n";
// The init line the library logs for device -1, which the cases expect when nothing usable is
// stored.
const std::string kInitDefault = "BASS_Init -1 44100 0 win null";

std::string init(int device) { return "BASS_Init " + std::to_string(device) + " 44100 0 win null"; }

// Builds a one-key settings file with CRLF line ends; the value goes in as raw bytes, so callers
// pass it already in the file's encoding.
std::string storedFile(const std::string& gbkValue) {
    return "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=" + gbkValue + "\r\n";
}

// A stored number and the device's server name beside it.
std::string storedFile(const std::string& gbkValue, const std::string& serverName) {
    // Adds a second key after the number holding the server name, e.g. "id:Test Sink B".
    return storedFile(gbkValue) + "\xCD\xA8\xB5\xC0\xC3\xFB=" + serverName + "\r\n";
}

// Cases append the stored name and a newline to this text to form the expected tooltip line.
const std::string kMissingNotice =
    "tooltip: 找不到保存的设备，暂用默认设备 (saved device not found, playing on the default "
    "device until it is back): ";

struct ChildResult {
    // Stays -1 when the spawn fails, so the status assertion in the cases fails too.
    int status = -1;
    std::string report;
    std::vector<std::string> log;
};

ChildResult runChild(const TempDir& dir, const Case& c) {
    // copy_file refuses an existing target by default, which holds since each case gets a fresh
    // TempDir; the copy is also why ".bass.so" appears in the listing.
    std::filesystem::copy_file(env("SB_RECORDING_BASS_FILE"), dir.file(".bass.so"));
    std::vector<std::string> entries;
    // Copies the inherited environment without SB_BASS_ and SB_CHILD_ entries, so only the values
    // this case sets below reach the child; rfind at position 0 is a prefix test.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("SB_BASS_", 0) != 0 && entry.rfind("SB_CHILD_", 0) != 0)
            entries.push_back(entry);
    }
    // Written before the spawn; the child rewrites this same file for each f operation.
    writeFile(dir.file("devices"), c.devices);
    entries.push_back("SB_BASS_DEVICES_FILE=" + dir.file("devices"));
    entries.push_back("SB_BASS_LOG=" + dir.file("bass.log"));
    entries.push_back("SB_CHILD_RUN_DIR=" + dir.path);
    entries.push_back("SB_CHILD_RESULT=" + dir.file("result.txt"));
    entries.push_back("SB_CHILD_OPS=" + c.ops);
    // envp points into the strings held in entries, so entries must not change until the spawn is
    // done.
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // On Linux this link names the running test program, which is started again as the child.
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=DeviceChoiceChild.DISABLED_Run";
    std::string disabled = "--gtest_also_run_disabled_tests";
    // The child test's DISABLED_ prefix keeps it out of ordinary runs, so the child needs both the
    // filter and the flag to run it.
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    ChildResult result;
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its code and a signal gives 128 plus its number, e.g. 139 for signal 11,
    // so a crash fails the status check.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.report = readFile(dir.file("result.txt"));
    result.log = split(readFile(dir.file("bass.log")), '\n');
    return result;
}

}  // namespace

TEST(DeviceChoice, Cases) {
    // Worked values from these cases: stored "9" past three devices still opens 9 and selects
    // index 2. "99999999999" opens 2147483647, the int maximum. "0", "-1" and "abc" leave nothing
    // selected, with "abc" opening 0 and "-1" opening -1.
    const std::vector<Case> cases = {
        {"all devices present, no settings file",
         kThree,
         std::nullopt,
         "",
         kThreeItems + "selected: 0\nfile after start: none\n",
         {kInitDefault},
         std::nullopt},
        {"device 3 missing: it and every later device left out",
         "D1;D2;;D4;D5",
         std::nullopt,
         "",
         "items: 1 D1, 2 D2\nselected: 0\nfile after start: none\n",
         {kInitDefault},
         std::nullopt},
        {"device 1 missing: nothing listed",
         ";D2;D3",
         std::nullopt,
         "",
         "items:\nselected: -1\nfile after start: none\n",
         {kInitDefault},
         std::nullopt},
        {"no devices at all",
         "",
         std::nullopt,
         "",
         "items:\nselected: -1\nfile after start: none\n",
         {kInitDefault},
         std::nullopt},
        {"names in UTF-8",
         "默认;耳机",
         std::nullopt,
         "",
         "items: 1 默认, 2 耳机\nselected: 0\nfile after start: none\n",
         {kInitDefault},
         std::nullopt},
        {"stored 3",
         kThree,
         storedFile("3"),
         "",
         kThreeItems + "selected: 2\nfile after start: unchanged\n",
         {init(3)},
         storedFile("3")},
        {"stored past the device count",
         kThree,
         storedFile("9"),
         "",
         kThreeItems + "selected: 2\nfile after start: unchanged\n",
         {init(9)},
         storedFile("9")},
        {"stored 99999999999",
         kThree,
         storedFile("99999999999"),
         "",
         kThreeItems + "selected: 2\nfile after start: unchanged\n",
         {init(2147483647)},
         storedFile("99999999999")},
        {"stored 0",
         kThree,
         storedFile("0"),
         "",
         kThreeItems + "selected: -1\nfile after start: unchanged\n",
         {init(0)},
         storedFile("0")},
        {"stored -1",
         kThree,
         storedFile("-1"),
         "",
         kThreeItems + "selected: -1\nfile after start: unchanged\n",
         {init(-1)},
         storedFile("-1")},
        {"stored text without a number",
         kThree,
         storedFile("abc"),
         "",
         kThreeItems + "selected: -1\nfile after start: unchanged\n",
         {init(0)},
         storedFile("abc")},
        {"stored full-width ２ after an ideographic space",
         kThree,
         storedFile("\xA1\xA1\xA3\xB2"),
         "",
         kThreeItems + "selected: 1\nfile after start: unchanged\n",
         {init(2)},
         storedFile("\xA1\xA1\xA3\xB2")},
        {"stored empty value",
         kThree,
         storedFile(""),
         "",
         kThreeItems + "selected: 0\nfile after start: unchanged\n",
         {kInitDefault},
         storedFile("")},
        {"no device and a stored number",
         "",
         storedFile("2"),
         "",
         "items:\nselected: -1\nfile after start: unchanged\n",
         {init(2)},
         storedFile("2")},
        {"user chooses the third device",
         kThree,
         std::nullopt,
         "u2",
         kThreeItems + "selected: 0\nfile after start: none\nu2: 2\n",
         {kInitDefault, "BASS_Free", init(3)},
         storedFile("3", "id:Test Sink B")},
        {"re-choosing the selected item counts",
         kThree,
         storedFile("\xA3\xB2"),
         "u1,u1",
         kThreeItems + "selected: 1\nfile after start: unchanged\nu1: 1\nu1: 1\n",
         {init(2), "BASS_Free", init(2), "BASS_Free", init(2)},
         storedFile("2", "id:Test Sink A")},
        {"a selection by the program raises nothing",
         kThree,
         std::nullopt,
         "p2,p1",
         kThreeItems + "selected: 0\nfile after start: none\np2: 2\np1: 1\n",
         {kInitDefault},
         std::nullopt},
        {"a choice keeps the rest of the file",
         kThree,
         G("; 声音\n[其他]\nx=1\n[设置]\n通道 = 1\ny=2\n"),
         "u1",
         kThreeItems + "selected: 0\nfile after start: unchanged\nu1: 1\n",
         {init(1), "BASS_Free", init(2)},
         G("; 声音\n[其他]\nx=1\n[设置]\n通道 = 2\ny=2\n通道名=id:Test Sink A\n")},
        // The server's name beside the number: it finds the device wherever it now stands.
        {"stored name of a device that moved",
         kThree,
         storedFile("2", "id:Test Sink B"),
         "",
         kThreeItems + "selected: 2\nfile after start: unchanged\n",
         {init(3)},
         storedFile("2", "id:Test Sink B")},
        {"stored name of a missing device: the default device, said at the list",
         kThree,
         storedFile("3", "id:Headphones"),
         "",
         kThreeItems + "selected: 0\nfile after start: unchanged\n" + kMissingNotice +
             "id:Headphones\n",
         {kInitDefault},
         storedFile("3", "id:Headphones")},
        {"a choice after a missing device replaces the name and the notice",
         kThree,
         storedFile("3", "id:Headphones"),
         "u2",
         kThreeItems + "selected: 0\nfile after start: unchanged\nu2: 2\n",
         {kInitDefault, "BASS_Free", init(3)},
         storedFile("3", "id:Test Sink B")},
        // The list follows the library's devices while the program runs.
        {"a stored device plugged in later: the output goes there",
         "Default;Test Sink A",
         storedFile("3", "id:Test Sink B"),
         "f" + kThree,
         "items: 1 Default, 2 Test Sink A\nselected: 0\nfile after start: unchanged\nf: " +
             kThreeItems.substr(0, kThreeItems.size() - 1) + ", selected 2\n",
         {kInitDefault, "BASS_Free", init(3)},
         storedFile("3", "id:Test Sink B")},
        {"the chosen device unplugged: the default device until it is back",
         kThree,
         std::nullopt,
         "u2,fDefault;Test Sink A,f" + kThree,
         kThreeItems + "selected: 0\nfile after start: none\nu2: 2\n" +
             "f: items: 1 Default, 2 Test Sink A, selected 0\nf: " +
             kThreeItems.substr(0, kThreeItems.size() - 1) + ", selected 2\n",
         {kInitDefault, "BASS_Free", init(3), "BASS_Free", kInitDefault, "BASS_Free", init(3)},
         storedFile("3", "id:Test Sink B")},
        {"a device plugged in before the open one: the choice stays, by name",
         kThree,
         storedFile("3", "id:Test Sink B"),
         "fDefault;Test Sink C;Test Sink A;Test Sink B",
         kThreeItems + "selected: 2\nfile after start: unchanged\n" +
             "f: items: 1 Default, 2 Test Sink C, 3 Test Sink A, 4 Test Sink B, selected 3\n",
         {init(3)},
         storedFile("3", "id:Test Sink B")},
        {"a stored number beyond a list without a server: opened once the list has it",
         "Default",
         storedFile("3"),
         "f" + kThree,
         "items: 1 Default\nselected: 0\nfile after start: unchanged\nf: " +
             kThreeItems.substr(0, kThreeItems.size() - 1) + ", selected 2\n",
         {init(3), "BASS_Free", init(3)},
         storedFile("3")},
        {"stored name without a server: the default device",
         "",
         storedFile("2", "id:Test Sink A"),
         "",
         "items:\nselected: -1\nfile after start: unchanged\n" + kMissingNotice +
             "id:Test Sink A\n",
         {kInitDefault},
         storedFile("2", "id:Test Sink A")},
    };
    // Each case gets its own directory and child, and a stored file is written to the settings
    // path before the spawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string settings = audio::settingsFilePath(dir.path);
        if (c.stored) writeFile(settings, *c.stored);
        ChildResult r = runChild(dir, c);
        ASSERT_EQ(r.status, 0) << "the child failed";
        EXPECT_EQ(r.report, c.report);
        // The device loop asks for devices 1 to 128 in order, before anything else.
        ASSERT_GE(r.log.size(), 128u);
        // Whatever else happens, the log must begin with the queries for devices 1 to 128 in that
        // order.
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(r.log[i], "BASS_GetDeviceInfo " + std::to_string(i + 1));
        // Later device loops are the list following the server; the calls that act are these.
        std::vector<std::string> calls;
        // Dropping every later query keeps the comparison to the calls that open, free or change
        // the device.
        for (auto line = r.log.begin() + 128; line != r.log.end(); ++line)
            if (line->rfind("BASS_GetDeviceInfo ", 0) != 0) calls.push_back(*line);
        EXPECT_EQ(calls, c.calls);
        if (c.fileAfter) {
            // The file holds exactly the expected bytes, so the rest of its contents and its line
            // ends are compared too.
            EXPECT_TRUE(exists(settings) && readFile(settings) == *c.fileAfter)
                << "file holds: " << readFile(settings);
        } else {
            EXPECT_FALSE(exists(settings));
        }
        // The directory must hold exactly these four files, plus the settings file when one is
        // expected, so no other file may be left behind.
        EXPECT_EQ(dir.listing(), std::string(".bass.so bass.log devices result.txt") +
                                     (c.fileAfter ? " 配置.ini" : ""));
    }
}
