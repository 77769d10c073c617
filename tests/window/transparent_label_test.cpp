// A transparent label paints its plain text exactly as a plain QLabel does, over any background,
// and follows every change of what it shows.
#include "ui/transparent_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ui/fonts.h"

namespace {

// A background that differs from pixel to pixel, so that any difference in how the text is
// laid over it shows.
class Backdrop : public QWidget {
  public:
    Backdrop() { resize(260, 80); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(250, 240, 10));
        gradient.setColorAt(0.5, QColor(20, 130, 240));
        gradient.setColorAt(1, QColor(240, 30, 90));
        painter.fillRect(rect(), gradient);
    }
};

struct Case {
    const char* name;
    std::function<void(QLabel&)> setUp;   // before the first paint
    std::function<void(QLabel&)> change;  // after it (may be empty)
};

void banner(QLabel& label) {
    label.setFont(ui::layoutFont(ui::kYaHeiFace, 14, 400));
    label.setText(QString::fromUtf8(" Zorvan音频调试QQ：12345\n Zorvan音频专业声卡调试"));
    label.setGeometry(1, 1, 212, 48);
}

void volumeCaption(QLabel& label) {
    label.setFont(ui::layoutFont(ui::kKaiFace, 16, 400));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label.setPalette(palette);
    label.setText(QString::fromUtf8("音量调节："));
    label.setGeometry(8, 20, 72, 24);
}

QImage shot(QWidget& backdrop) {
    QImage image(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
    backdrop.render(&image);
    return image;
}

// The largest difference in any colour channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The label as painted first after a change, and again once the event loop has run (by then
// from its kept image, laid over the background): the same picture as the plain label's, up to
// the rounding of that blend, one level in a channel. A stale image or a misplaced one differs
// by far more.
void expectSameShots(QWidget& actual, QWidget& expected) {
    const QImage want = shot(expected);
    EXPECT_LE(largestDifference(shot(actual), want), 1) << "first paint";
    QCoreApplication::processEvents();
    EXPECT_LE(largestDifference(shot(actual), want), 1) << "later paint";
}

TEST(TransparentLabel, PaintsWhatAPlainLabelPaints) {
    const Case cases[] = {
        {"banner, two lines", banner, {}},
        {"blue caption", volumeCaption, {}},
        {"banner moved a pixel up", banner, [](QLabel& l) { l.move(l.x(), l.y() - 1); }},
        {"text replaced", banner,
         [](QLabel& l) { l.setText(QString::fromUtf8(" 换了一行\n 又一行")); }},
        {"font changed", banner, [](QLabel& l) { l.setFont(ui::layoutFont("", 12, 700)); }},
        {"colour changed", volumeCaption,
         [](QLabel& l) {
             QPalette palette = l.palette();
             palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
             l.setPalette(palette);
         }},
        {"resized and aligned", banner,
         [](QLabel& l) {
             l.resize(150, 60);
             l.setAlignment(Qt::AlignRight | Qt::AlignBottom);
         }},
        {"word wrap with a margin", volumeCaption,
         [](QLabel& l) {
             l.setWordWrap(true);
             l.setMargin(3);
             l.resize(50, 60);
         }},
        {"disabled", volumeCaption, [](QLabel& l) { l.setEnabled(false); }},
        {"rich text", banner,
         [](QLabel& l) { l.setText(QStringLiteral("<b>bold</b> and <i>not</i>")); }},
        {"emptied", banner, [](QLabel& l) { l.clear(); }},
        {"markup shown as text, then as markup",
         [](QLabel& l) {
             banner(l);
             l.setTextFormat(Qt::PlainText);
             l.setText(QStringLiteral("<b>bold</b> and <i>not</i>"));
         },
         [](QLabel& l) { l.setTextFormat(Qt::RichText); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backdrop expectedBackdrop, actualBackdrop;
        QLabel expected(&expectedBackdrop);
        ui::TransparentLabel actual(&actualBackdrop);
        for (QLabel* label : {&expected, static_cast<QLabel*>(&actual)}) c.setUp(*label);
        expectSameShots(actualBackdrop, expectedBackdrop);
        if (!c.change) continue;
        for (QLabel* label : {&expected, static_cast<QLabel*>(&actual)}) c.change(*label);
        expectSameShots(actualBackdrop, expectedBackdrop);
    }
}

}  // namespace
