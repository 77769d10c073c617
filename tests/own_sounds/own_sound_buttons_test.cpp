// Own sounds on the window's clip buttons, in one process with the recording audio library:
// a file dropped onto a button (a synthetic drop), the menu's entries, the caption and tooltip,
// what a click then asks of the library, a refusal's message, and a remembered sound whose file
// is gone.
#include "app/own_sound_buttons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/clip_button_tooltip.h"
#include "app/clip_controls.h"
#include "app/program.h"
#include "audio/own_sounds.h"
#include "base/gbk.h"
#include "resources/store.h"
#include "tests/audiolib/test_sounds.h"
#include "tests/support/test_base.h"
#include "ui/clip_button_menu.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

// Path of the file the recording library writes its calls to; SetUp sets it and points SB_BASS_LOG
// at it.
std::string g_log;

// Reads every logged line, then truncates the file. The next call thus sees only the calls made in
// between, which is why tests call it just before a click.
std::vector<std::string> takeLog() {
    std::vector<std::string> lines;
    std::ifstream in(g_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    std::ofstream(g_log, std::ios::trunc).close();
    return lines;
}

// Writes a tone of `seconds` at the given path and returns that path, so the call can sit inside
// the expression that needs it.
std::string toneFile(const std::string& path, double seconds) {
    const auto bytes = audiolib_test::writeTone(audiolib_test::toneFiles()[5], seconds, 0.1);
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

class OwnSoundButtonsTest : public testing::Test {
  protected:
    void SetUp() override {
        // Portable locations load the module from <run>/.bass.so, so the link makes the program
        // use the recording library.
        fs::create_symlink(testsupport::recordingLibraryFile(), run.file(".bass.so"));
        g_log = run.file("calls.log");
        setenv("SB_BASS_LOG", g_log.c_str(), 1);
        setenv("SB_BASS_DEVICES", "Default", 1);
        program = std::make_unique<app::Program>(launcher::portableFileLocations(run.path));
        // The device is initialised before any button plays.
        program->audioLibrary().Init(-1, 44100, 0, nullptr, nullptr);
        window = std::make_unique<ui::MainWindow>();
        app::connectClipControls(*window, program->player());
        makeButtons();
        // Discards the calls made during setup, so each test's log starts empty.
        takeLog();
    }
    void TearDown() override {
        // The window owns the buttons, so the raw pointer is cleared before the window goes.
        own = nullptr;
        // The window goes before the program, because its buttons were given the program's player
        // and files.
        window.reset();
        program.reset();
    }
    void makeButtons() {
        // Messages are collected for checking. The chooser returns chooserAnswer, where an empty
        // string stands for a cancelled choice.
        own = new app::OwnSoundButtons(
            *window, program->player(), program->files(),
            [this](const QString&, const QString& text) { messages.push_back(text); },
            [this](QWidget*) { return chooserAnswer; });
        // Reads the remembered sounds, so a rebuilt window shows them again.
        own->restoreRemembered();
    }
    QPushButton* button(int n) { return window->controls().clipButton(n); }

    // A drag of `urls` onto the button: whether it was taken, then the drop.
    bool drop(int n, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = button(n)->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button(n), &enter);
        // A rejected drag-enter means the drop is never sent.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button(n), &dropped);
        // A refused file is still an accepted drop: its refusal shows as a message instead.
        return dropped.isAccepted();
    }
    std::string settings() const {
        // The settings file is stored in GBK and is converted to UTF-8 for comparison.
        return base::gbk::toUtf8(testsupport::readFile(run.file("配置.ini")));
    }

    testsupport::TemporaryDirectory run;
    testsupport::TemporaryDirectory files;
    std::unique_ptr<app::Program> program;
    std::unique_ptr<ui::MainWindow> window;
    app::OwnSoundButtons* own = nullptr;  // the window's
    std::vector<QString> messages;
    QString chooserAnswer;
};

TEST_F(OwnSoundButtonsTest, ADroppedFilePlaysFromItsButtonAtItsGain) {
    const std::string file = toneFile(files.file("掌声.flac"), 2.0);
    ASSERT_TRUE(drop(3, {QUrl::fromLocalFile(QString::fromStdString(file))}));
    EXPECT_TRUE(messages.empty());
    const auto sounds = audio::readOwnSounds(run.file("配置.ini"));
    ASSERT_EQ(sounds.count(3), 1u);
    const audio::OwnSound& sound = sounds.at(3);
    // The dropped file is copied under 我的声音 with the stored name the settings record.
    const std::string stored = run.file("我的声音/" + sound.storedName);
    EXPECT_EQ(testsupport::readFile(stored), testsupport::readFile(file));
    EXPECT_EQ(button(3)->text(), QStringLiteral("掌声"));
    const QString tip = button(3)->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("我的声音：掌声"))) << tip.toStdString();
    // The 2.0 second tone shows as "0:02".
    EXPECT_TRUE(tip.contains(QStringLiteral("长度：0:02"))) << tip.toStdString();
    char gain[32];
    // Sign and one decimal: a gain of 1.5 dB reads "增益：+1.5 dB".
    std::snprintf(gain, sizeof gain, "增益：%+.1f dB", sound.gainDb);
    EXPECT_TRUE(tip.contains(QString::fromUtf8(gain))) << tip.toStdString();

    takeLog();
    QTest::mouseClick(button(3), Qt::LeftButton);
    const auto log = takeLog();
    // A click on an own sound gives six calls: the stream is created at [2], its gain is set at
    // [3], and playing starts at [4].
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[2].rfind("BASS_StreamCreateFile 1 0x", 0), 0u) << log[2];
    // Offset 0 and a length equal to the stored copy's size.
    EXPECT_NE(log[2].find(" 0 " + std::to_string(fs::file_size(stored)) + " 0 -> "),
              std::string::npos)
        << log[2];
    char gainLine[64];
    // The attribute id, then the factor for the stored dB value, printed with %.9g.
    std::snprintf(gainLine, sizeof gainLine, " %u %.9g", unsigned{BASS_ATTRIB_GAIN},
                  double(audio::gainFactor(sound.gainDb)));
    EXPECT_TRUE(log[3].ends_with(gainLine)) << log[3];
    EXPECT_TRUE(log[4].rfind("BASS_ChannelPlay", 0) == 0) << log[4];
    EXPECT_TRUE(log[5].ends_with(" 2 1")) << log[5];
}

TEST_F(OwnSoundButtonsTest, OnlyOneLocalFileIsTakenByADrop) {
    const std::string file = toneFile(files.file("a.flac"), 1.0);
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(file));
    // Each of these is rejected at drag-enter: a remote URL, two files, and no file at all.
    // Nothing gets written.
    EXPECT_FALSE(drop(5, {QUrl(QStringLiteral("https://example.org/a.flac"))}));
    EXPECT_FALSE(drop(5, {local, local}));
    EXPECT_FALSE(drop(5, {}));
    EXPECT_FALSE(fs::exists(run.file("配置.ini")));
}

TEST_F(OwnSoundButtonsTest, MenuReplacesAndRestoresTheBuiltInClip) {
    const QString caption = button(7)->text();
    // Builds a fresh menu each time, so the entries follow the button's current state.
    auto entries = [&] {
        QMenu menu;
        own->addOwnSoundEntries(menu, 7);
        QStringList texts;
        for (QAction* action : menu.actions()) texts << action->text();
        return texts;
    };
    auto take = [&](const QString& text) {
        QMenu menu;
        own->addOwnSoundEntries(menu, 7);
        for (QAction* action : menu.actions())
            if (action->text() == text) action->trigger();
    };
    EXPECT_EQ(entries(), QStringList{QStringLiteral("换成我的声音…")});
    // Cancelled: nothing.
    take(QStringLiteral("换成我的声音…"));
    // With an empty chooser answer nothing is stored, and no settings file appears.
    EXPECT_FALSE(fs::exists(run.file("配置.ini")));
    // A long name, elided to the button.
    chooserAnswer = QString::fromStdString(
        toneFile(files.file("a rather long name for such a small button.flac"), 1.0));
    take(QStringLiteral("换成我的声音…"));
    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral("换成我的声音…"), QStringLiteral("恢复原声")}));
    // A trailing U+2026 shows that the caption was elided, and it still fits the button's width.
    EXPECT_TRUE(button(7)->text().endsWith(QChar(0x2026))) << button(7)->text().toStdString();
    EXPECT_LE(QFontMetrics(button(7)->font()).horizontalAdvance(button(7)->text()),
              button(7)->width());
    take(QStringLiteral("恢复原声"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("换成我的声音…")});
    EXPECT_EQ(button(7)->text(), caption);
    EXPECT_TRUE(button(7)->toolTip().isEmpty());
    EXPECT_TRUE(audio::readOwnSounds(run.file("配置.ini")).empty());
    takeLog();
    QTest::mouseClick(button(7), Qt::LeftButton);
    const auto log = takeLog();
    // Back to the built-in clip, a click gives five calls, and log[2] holds the address of clip
    // 7's built-in data.
    ASSERT_EQ(log.size(), 5u);
    char clip[32];
    std::snprintf(clip, sizeof clip, "%p", resources::ClipBlock(7).content().data());
    EXPECT_NE(log[2].find(clip), std::string::npos) << log[2];
}

TEST_F(OwnSoundButtonsTest, ARefusedFileShowsItsMessageAndChangesNothing) {
    testsupport::writeFile(files.file("notes.mp3"), "not a sound\n");
    // A single local file, so the drop is taken; the import is then refused because the content is
    // no sound.
    EXPECT_TRUE(drop(9, {QUrl::fromLocalFile(QString::fromStdString(files.file("notes.mp3")))}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
              audio::refusalMessage(audio::ImportRefusal::NoSound, "notes.mp3"));
    EXPECT_FALSE(fs::exists(run.file("配置.ini")));
    // A refusal leaves neither the settings file nor the sound folder behind.
    EXPECT_FALSE(fs::exists(run.file("我的声音")));
    EXPECT_TRUE(button(9)->toolTip().isEmpty());
}

TEST_F(OwnSoundButtonsTest, ASoundWhoseFileIsGoneLeavesTheClipAndItsEntry) {
    const QString caption = button(11)->text();
    const std::string file = toneFile(files.file("gone.flac"), 1.0);
    ASSERT_TRUE(drop(11, {QUrl::fromLocalFile(QString::fromStdString(file))}));
    const auto sounds = audio::readOwnSounds(run.file("配置.ini"));
    ASSERT_EQ(sounds.count(11), 1u);
    // Only the stored copy goes; the settings still remember the sound.
    fs::remove(run.file("我的声音/" + sounds.at(11).storedName));
    const std::string before = testsupport::readFile(run.file("配置.ini"));
    // A new start of the window.
    own = nullptr;
    window = std::make_unique<ui::MainWindow>();
    app::connectClipControls(*window, program->player());
    makeButtons();
    EXPECT_EQ(button(11)->text(), caption);
    EXPECT_TRUE(button(11)->toolTip().contains(QStringLiteral("“gone”的文件已不在")))
        << button(11)->toolTip().toStdString();
    // Restoring a sound whose file is gone does not rewrite the settings.
    EXPECT_EQ(testsupport::readFile(run.file("配置.ini")), before);
    takeLog();
    QTest::mouseClick(button(11), Qt::LeftButton);
    const auto log = takeLog();
    ASSERT_EQ(log.size(), 5u);
    char clip[32];
    std::snprintf(clip, sizeof clip, "%p", resources::ClipBlock(11).content().data());
    EXPECT_NE(log[2].find(clip), std::string::npos) << log[2];
}

}  // namespace

// The right-click menu a button shows: the own sound's entries, then those of a part added after
// them (the own keys'); and the tooltip: the sound's lines, then the key's, each part kept when
// the other changes.
TEST_F(OwnSoundButtonsTest, TheButtonsMenuAndTooltipHoldEveryPartInTurn) {
    // Adds a part after the own sound's entries, only on button 5, to check the order of parts.
    ui::addClipButtonMenuEntries(*window, [](QMenu& menu, int button) {
        if (button == 5) menu.addAction(QStringLiteral("设置快捷键…"));
    });
    const auto menuOf = [this](int n) {
        QStringList entries;
        // Queued so it runs once the menu is open: it copies the open popup's entries and closes
        // it, which lets the emit return. With no popup open, `entries` stays empty.
        QTimer::singleShot(0, [&entries] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) entries << action->text();
                menu->close();
            }
        });
        // The signal is emitted directly instead of simulating a right click.
        emit button(n)->customContextMenuRequested(QPoint(4, 4));
        return entries;
    };
    EXPECT_EQ(menuOf(5),
              (QStringList{QStringLiteral("换成我的声音…"), QStringLiteral("设置快捷键…")}));
    const std::string file = toneFile(files.file("铃声.wav"), 1.0);
    ASSERT_TRUE(drop(5, {QUrl::fromLocalFile(QString::fromStdString(file))}));
    EXPECT_EQ(menuOf(5), (QStringList{QStringLiteral("换成我的声音…"), QStringLiteral("恢复原声"),
                                      QStringLiteral("设置快捷键…")}));
    // Button 6 has no own sound and no key part: only the one entry.
    EXPECT_EQ(menuOf(6), QStringList{QStringLiteral("换成我的声音…")});

    const QString soundLines = button(5)->toolTip();
    ASSERT_TRUE(soundLines.startsWith(QStringLiteral("我的声音：铃声")))
        << soundLines.toStdString();
    app::setClipButtonTipPart(*button(5), app::TipPart::kKey, QStringLiteral("快捷键：Ctrl+F5"));
    // The key part follows the sound's lines on a new line.
    EXPECT_EQ(button(5)->toolTip(), soundLines + QStringLiteral("\n快捷键：Ctrl+F5"));
    app::setClipButtonTipPart(*button(5), app::TipPart::kSound, QString());
    // With the sound part cleared, only the key line remains, with no leading newline.
    EXPECT_EQ(button(5)->toolTip(), QStringLiteral("快捷键：Ctrl+F5"));
}
