// The web and chat links, opened through an xdg-open stand-in that is first on PATH and keeps
// the arguments of every call in a file of its own.
#include "ui/links.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>

#include "ui/deployment.h"
#include "ui/main_window.h"
#include "ui/owner_drawn_button.h"

namespace {

// One call of the stand-in: its arguments.
using Call = QStringList;

// Recorded by the opener the handlers use, in the order of the calls.
QStringList& openedInOrder() {
    static QStringList addresses;
    return addresses;
}

void recordAndOpen(const QStringList& addresses) {
    openedInOrder().append(addresses);
    ui::openWithXdgOpen(addresses);
}

class Links : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid() && calls.isValid());
        const QString standIn = bin.filePath("xdg-open");
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The argument count, then each argument ended by a NUL byte; one file per call. Page 1
        // takes its time before it reaches the desktop, which is a line of the order file.
        script.write(
            "#!/bin/sh\n"
            "case \"$1\" in https://portal.*) sleep 0.3;; esac\n"
            "printf '%s\\n' \"$1\" >>\"$SB_XDG_OPEN_ORDER\"\n"
            "out=$(mktemp \"$SB_XDG_OPEN_CALLS/call.XXXXXX\")\n"
            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } "
            ">\"$out\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + savedPath);
        qputenv("SB_XDG_OPEN_CALLS", calls.path().toLocal8Bit());
        qputenv("SB_XDG_OPEN_ORDER", bin.filePath("order").toLocal8Bit());

        openedInOrder().clear();
        window = std::make_unique<ui::MainWindow>();
        ui::installLinks(*window, recordAndOpen);
        window->show();
    }

    void TearDown() override { qputenv("PATH", savedPath); }

    // The calls the stand-in has finished recording.
    std::vector<Call> finishedCalls() const {
        std::vector<Call> result;
        for (const QString& name : QDir(calls.path()).entryList(QDir::Files)) {
            QFile file(calls.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray content = file.readAll();
            const qsizetype newline = content.indexOf('\n');
            if (newline < 0) continue;
            const int count = content.left(newline).toInt();
            QList<QByteArray> parts = content.mid(newline + 1).split('\0');
            if (parts.size() != count + 1) continue;  // still being written
            Call call;
            for (int i = 0; i < count; ++i) call.append(QString::fromUtf8(parts[i]));
            result.push_back(call);
        }
        return result;
    }

    // Waits for `count` calls, then a little longer so that a surplus call would show.
    std::vector<Call> waitForCalls(std::size_t count) {
        // The caller compares the calls themselves, so a timeout shows there.
        static_cast<void>(QTest::qWaitFor([&] { return finishedCalls().size() >= count; }, 5000));
        QTest::qWait(200);
        return finishedCalls();
    }

    void press(const char* name, Qt::MouseButton button, QEvent::Type type) {
        QWidget* target = window->control(name);
        ASSERT_NE(target, nullptr) << name;
        const QPointF local(3, 3);
        QMouseEvent event(type, local, target->mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QTemporaryDir bin, calls;
    QByteArray savedPath;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(Links, WebButtonsOpenPageOneThenPageTwo) {
    const QString page1 = QString::fromUtf8(ui::kWebPage1);
    const QString page2 = QString::fromUtf8(ui::kWebPage2);
    EXPECT_EQ(page1, "https://portal.example.com/?zorvan2013");
    EXPECT_EQ(page2, "http://zorvan.files.example.net/");
    for (const char* name : {"超级按钮2", "超级按钮3"}) {
        openedInOrder().clear();
        QDir(calls.path()).removeRecursively();
        QDir().mkpath(calls.path());
        auto* button = window->control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        EXPECT_EQ(openedInOrder(), QStringList({page1, page2})) << name;
        const std::vector<Call> seen = waitForCalls(2);
        ASSERT_EQ(seen.size(), 2u) << name;
        std::set<QString> arguments;
        for (const Call& call : seen) {
            ASSERT_EQ(call.size(), 1) << name;
            arguments.insert(call.front());
        }
        EXPECT_EQ(arguments, (std::set<QString>{page1, page2})) << name;
    }
}

// Page 2 is handed to the desktop only after page 1, however long page 1 takes to get there.
TEST_F(Links, WebPagesReachTheDesktopInOrder) {
    for (int click = 0; click < 3; ++click) {
        QFile::remove(bin.filePath("order"));
        QDir(calls.path()).removeRecursively();
        QDir().mkpath(calls.path());
        window->controls().webPageButtons[0]->click();
        ASSERT_EQ(waitForCalls(2).size(), 2u) << click;
        QFile order(bin.filePath("order"));
        ASSERT_TRUE(order.open(QIODevice::ReadOnly)) << click;
        EXPECT_EQ(QString::fromUtf8(order.readAll()).split('\n', Qt::SkipEmptyParts),
                  QStringList({QString::fromUtf8(ui::kWebPage1), QString::fromUtf8(ui::kWebPage2)}))
            << click;
    }
}

TEST_F(Links, LeftPressOnEitherChatControlOpensTheChatLink) {
    auto* link = window->control<QLabel>("透明标签4");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QString::fromUtf8(ui::kChatLink));
    EXPECT_EQ(link->text(), "tencent://Message/?Uin=10000");

    press("透明标签5", Qt::LeftButton, QEvent::MouseButtonPress);
    press("图片框8", Qt::LeftButton, QEvent::MouseButtonPress);
    const std::vector<Call> seen = waitForCalls(2);
    ASSERT_EQ(seen.size(), 2u);
    for (const Call& call : seen) EXPECT_EQ(call, Call({link->text()}));
}

TEST_F(Links, ReleaseAndOtherButtonsOpenNothing) {
    for (const char* name : {"透明标签5", "图片框8"}) {
        press(name, Qt::LeftButton, QEvent::MouseButtonRelease);
        press(name, Qt::RightButton, QEvent::MouseButtonPress);
    }
    EXPECT_TRUE(openedInOrder().isEmpty());
    EXPECT_TRUE(waitForCalls(0).empty());
}

TEST_F(Links, AddressArrivesAsOneUnchangedArgumentAndNothingElseRuns) {
    QTemporaryDir traps;
    ASSERT_TRUE(traps.isValid());
    const QString t = traps.path();
    const QString address = "tencent://Message/?Uin=1 0 'single' \"double\"; touch " + t +
                            "/semicolon $(touch " + t + "/subst) `touch " + t + "/tick` | touch " +
                            t + "/pipe && touch " + t + "/and";
    window->control<QLabel>("透明标签4")->setText(address);

    press("透明标签5", Qt::LeftButton, QEvent::MouseButtonPress);
    const std::vector<Call> seen = waitForCalls(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), Call({address}));
    EXPECT_TRUE(QDir(t).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

}  // namespace
