// The installed program (cmake --install into a prefix that only root may write), run as an
// unprivileged user under the test X server with the real audio server: it writes nothing
// beside itself, plays, keeps the device choice under ~/.config and uses it at the next
// start; a choice that cannot be stored is reported and the last good file kept. A copy in a
// folder it can write still keeps its files beside itself, byte for byte as always.
#include <gtest/gtest.h>

// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/window_library.h"
#include "resources/store.h"
#include "tests/install/installed_tree.h"
#include "tests/install/process.h"
#include "tests/support/clip_checks.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

using namespace std::chrono_literals;
using namespace installtest;
using testsupport::SinkRecorder;

namespace {

// 组合框1 in the client area; its items: Default, Test Sink A, Test Sink B.
constexpr int kComboLeft = 184, kComboTop = 354, kComboWidth = 208;
constexpr int kItems = 4, kItemSinkB = 2;  // Default, A, B, the virtual microphone
constexpr int kShortClip = 3;

std::string storedFile(const std::string& number) {
    return "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=" + number + "\r\n";
}

// What a choice stores: the number and the device's server name (通道名).
std::string chosenFile(const std::string& number, const std::string& serverName) {
    return storedFile(number) + "\xCD\xA8\xB5\xC0\xC3\xFB=" + serverName + "\r\n";
}

InstalledTree& tree() {
    static InstalledTree t;  // removed again at exit
    return t;
}

class Installed : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tree().ok()) << tree().log();
        ASSERT_TRUE(x.ok()) << "no X server";
        ASSERT_FALSE(home.path.empty());
        ASSERT_TRUE(sinkA.start()) << "cannot record sink A's monitor";
        ASSERT_TRUE(sinkB.start()) << "cannot record sink B's monitor";
        shell("install -d -o 65534 -g 65534 -m 700 '" + home.path + "/runtime'");
        env = {{"HOME", home.path},
               {"PATH", "/usr/bin:/bin"},
               {"DISPLAY", std::getenv("DISPLAY")},
               {"QT_QPA_PLATFORM", "xcb"},
               {"PULSE_SERVER", std::getenv("PULSE_SERVER")},
               {"XDG_RUNTIME_DIR", home.path + "/runtime"},
               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
               {"LANG", "C.UTF-8"}};
    }
    void TearDown() override {
        sinkA.stop();
        sinkB.stop();
        program.kill();
    }

    void start(const std::string& path) {
        ASSERT_TRUE(program.start(path, {}, env, output.path, &kNobody));
        window = x.findWindow("YY主持", 15000);
        ASSERT_NE(window, 0u) << program.err();
        ASSERT_TRUE(x.clientOrigin(window, originX, originY));
        std::this_thread::sleep_for(300ms);
    }
    void close() {
        x.requestClose(window);
        ASSERT_EQ(program.wait(5000), 0) << program.err();
    }

    void clickClip(int number) {
        const ui::ClipButton& row = *ui::findClipButton(number);
        x.click(originX + row.left + 36, originY + 5 + row.top + 16);
    }

    void chooseItem(int item) {
        ASSERT_TRUE(x.chooseComboItem(originX + kComboLeft + kComboWidth / 2,
                                      originY + kComboTop + 7, originX + kComboLeft, kComboWidth,
                                      item, kItems))
            << "the list did not drop down, or did not take the choice";
        std::this_thread::sleep_for(300ms);
    }

    void expectClipOn(SinkRecorder& heard, SinkRecorder& silent, const char* where) {
        testsupport::expectClipOn([&] { clickClip(kShortClip); }, heard, silent, where);
    }

    std::string maps() { return readFile("/proc/" + std::to_string(program.pid()) + "/maps"); }

    // The sizes of the pictures in the window's _NET_WM_ICON.
    std::vector<int> iconSizes() {
        Display* d = x.display();
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<int> sizes;
        if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 22, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto* v = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i + 2 <= count;) {
                sizes.push_back(int(v[i]));
                i += 2 + v[i] * v[i + 1];
            }
            XFree(data);
        }
        return sizes;
    }

    // A tooltip window of the program is on screen: the notice.
    bool noticeShown() {
        Display* d = x.display();
        const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        const Atom tooltip = XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], typeAtom, 0, 16, False, XA_ATOM, &type, &format,
                                   &n, &after, &data) == Success &&
                data) {
                const auto* atoms = reinterpret_cast<const Atom*>(data);
                for (unsigned long k = 0; k < n; ++k) found = found || atoms[k] == tooltip;
                XFree(data);
            }
        }
        if (children) XFree(children);
        return found;
    }

    TempDir home{&kNobody};
    TempDir output;
    std::map<std::string, std::string> env;
    testsupport::X11Client x;
    Process program;
    SinkRecorder sinkA{"test_sink_a"}, sinkB{"test_sink_b"};
    unsigned long window = 0;
    int originX = 0, originY = 0;
};

}  // namespace

TEST_F(Installed, PlaysKeepsTheChoicePerUserAndWritesNothingBesideItself) {
    const std::string before = treeListing(tree().prefix());
    start(tree().program());
    EXPECT_NE(maps().find("/memfd:soundboard-audio-library"), std::string::npos)
        << "the built-in audio library is not loaded from memory";
    expectClipOn(sinkA, sinkB, "the default sink");
    const std::string settings = home.path + "/.config/soundboard/配置.ini";
    EXPECT_FALSE(std::filesystem::exists(home.path + "/.config/soundboard"))
        << "written before a choice";
    chooseItem(kItemSinkB);
    expectClipOn(sinkB, sinkA, "the chosen sink B");
    EXPECT_EQ(readFile(settings), chosenFile("3", "test_sink_b"));
    struct stat st {};
    ASSERT_EQ(stat((home.path + "/.config/soundboard").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, kNobody.uid);
    close();
    start(tree().program());
    expectClipOn(sinkB, sinkA, "sink B, stored before the restart");
    close();
    EXPECT_EQ(treeListing(tree().prefix()), before) << "a file was written in the install tree";
    EXPECT_EQ(program.err(), "");
}

TEST_F(Installed, WindowHasTheMenuEntrysClassAndIcon) {
    start(tree().program());
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x.display(), window, &hint));
    const std::string instance = hint.res_name, windowClass = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    const std::string desktop =
        readFile(tree().prefix() + "/share/applications/org.soundboard.Soundboard.desktop");
    EXPECT_NE(desktop.find("\nStartupWMClass=" + windowClass + "\n"), std::string::npos)
        << "window class " << windowClass;
    EXPECT_EQ(instance, "soundboard");
    std::vector<int> sizes = iconSizes();
    // The installed icons up to 64 px (the tray icon picture alone would give 64 px only).
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64}));
}

TEST_F(Installed, AloneInAFolderItCannotWriteLoadsBothLibrariesFromMemory) {
    TempDir bare;
    // The program file alone, nothing of the install tree around it.
    shell("mkdir -p '" + bare.path + "/bin' && cp '" + tree().program() + "' '" + bare.path +
          "/bin/' && chmod -R a+rX,go-w '" + bare.path + "'");
    const std::string before = treeListing(bare.path);
    start(bare.path + "/bin/soundboard");
    EXPECT_NE(maps().find("/memfd:soundboard-audio-library"), std::string::npos) << maps();
    EXPECT_NE(maps().find(std::string("/memfd:") + launcher::kWindowImageName), std::string::npos)
        << maps();
    expectClipOn(sinkA, sinkB, "the default sink");
    // No installed icons beside it: the window shows the tray icon picture.
    EXPECT_EQ(iconSizes(), std::vector<int>{64});
    close();
    EXPECT_EQ(treeListing(bare.path), before);
}

TEST_F(Installed, ChoiceThatCannotBeStoredIsReportedAndTheLastGoodFileKept) {
    const std::string dir = home.path + "/.config/soundboard";
    const std::string settings = dir + "/配置.ini";
    shell("install -d -o 65534 -g 65534 -m 700 '" + home.path + "/.config' '" + dir + "'");
    { std::ofstream(settings, std::ios::binary) << storedFile("2"); }
    // The folder and the file read-only to their owner.
    shell("chown 65534:65534 '" + settings + "' && chmod 444 '" + settings + "' && chmod 555 '" +
          dir + "'");
    start(tree().program());
    expectClipOn(sinkA, sinkB, "sink A, stored as device 2");
    chooseItem(kItemSinkB);
    // The notice shows at the list at once, and again whenever the pointer rests on it
    // (the next click takes a shown tip away).
    bool notice = false;
    for (int i = 0; i < 500 && !(notice = noticeShown()); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(notice) << "no notice shown at the list";
    x.click(originX + 10, originY + 400);  // on the window's background: the tip goes
    for (int i = 0; i < 500 && noticeShown(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(noticeShown());
    x.moveTo(originX + kComboLeft + 20, originY + kComboTop + 7);
    notice = false;
    for (int i = 0; i < 500 && !(notice = noticeShown()); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(notice) << "the list has no tip telling of the failed save";
    EXPECT_NE(program.err().find("settings not saved"), std::string::npos) << program.err();
    EXPECT_NE(program.err().find(settings), std::string::npos) << program.err();
    expectClipOn(sinkB, sinkA, "sink B, chosen though it cannot be stored");
    EXPECT_EQ(readFile(settings), storedFile("2"));
    close();
    start(tree().program());
    expectClipOn(sinkA, sinkB, "sink A, the last stored device");
}

TEST_F(Installed, CopyInAWritableFolderKeepsItsFilesBesideItselfAsAlways) {
    TempDir folder(&kNobody);
    const std::string program = folder.path + "/soundboard";
    std::filesystem::copy_file(tree().program(), program);
    shell("chown 65534:65534 '" + program + "'");
    start(program);
    expectClipOn(sinkA, sinkB, "the default sink");
    const resources::Bytes image = resources::audioLibraryImage().content();
    EXPECT_EQ(readFile(folder.path + "/.bass.so"),
              std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    struct stat st {};
    ASSERT_EQ(stat((folder.path + "/.bass.so").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_NE(maps().find(folder.path + "/.bass.so"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/配置.ini")) << "written before a choice";
    chooseItem(kItemSinkB);
    EXPECT_EQ(readFile(folder.path + "/配置.ini"), chosenFile("3", "test_sink_b"));
    close();
    EXPECT_FALSE(std::filesystem::exists(home.path + "/.config/soundboard"));
    // Nothing else beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".bass.so", "soundboard", "配置.ini"}));
}
