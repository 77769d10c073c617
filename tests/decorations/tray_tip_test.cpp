// The tray tip's cut at 62 bytes of its GBK form, and which tray events an activation raises.
#include <gtest/gtest.h>

#include "ui/tray.h"

namespace {

struct TipCase {
    const char* text;
    const char* kept;
};

TEST(TrayTip, CutAtSixtyTwoGbkBytesWithoutSplittingACharacter) {
    const QString a61 = QString(61, 'a');
    const QString a62 = QString(62, 'a');
    const QString han31 = QString(31, QChar(0x4E2D));  // 中: two bytes in GBK
    const TipCase cases[] = {
        // The program's own tip: 32 bytes, kept whole.
        {"Zorvan音效大师，按F10键打开/关闭", "Zorvan音效大师，按F10键打开/关闭"},
        {"", ""},
    };
    for (const TipCase& c : cases) {
        EXPECT_EQ(ui::cutToGbkBytes(QString::fromUtf8(c.text), ui::kTrayTipBytes),
                  QString::fromUtf8(c.kept))
            << c.text;
    }
    const std::pair<QString, QString> built[] = {
        {a62, a62},                                       // exactly 62 single bytes
        {a62 + "b", a62},                                 // 63: the last one goes
        {han31, han31},                                   // 31 two-byte characters: 62 bytes
        {han31 + QChar(0x6587), han31},                   // a 32nd would make 64
        {a61 + QChar(0x4E2D), a61},                       // its second byte would be the 63rd
        {a61 + "b" + QChar(0x4E2D), a61 + "b"},           // 62 single bytes, then no room
        {"a" + han31, "a" + QString(30, QChar(0x4E2D))},  // 1 + 60; the 31st would end at 63
        // Characters GBK lacks count one byte each, as the '?' they become.
        {QString::fromUtf8("😀") + a61, QString::fromUtf8("😀") + a61},
        {QString::fromUtf8("😀") + a62, QString::fromUtf8("😀") + a61},
    };
    for (const auto& [text, kept] : built) {
        EXPECT_EQ(ui::cutToGbkBytes(text, ui::kTrayTipBytes), kept) << text.toStdString();
    }
    EXPECT_EQ(ui::kTrayTipBytes, 62u);
}

TEST(TrayEvents, EachMouseActionRaisesItsEvents) {
    const std::pair<QSystemTrayIcon::ActivationReason, std::vector<int>> cases[] = {
        {QSystemTrayIcon::Trigger, {1}}, {QSystemTrayIcon::DoubleClick, {2, 1}},
        {QSystemTrayIcon::Context, {3}}, {QSystemTrayIcon::MiddleClick, {}},
        {QSystemTrayIcon::Unknown, {}},
    };
    for (const auto& [reason, events] : cases) {
        EXPECT_EQ(ui::trayEventsOf(reason), events) << reason;
    }
}

}  // namespace
