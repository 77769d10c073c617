/*
 * Builds a clip button's tooltip from two parts kept as dynamic properties on the button: the
 * own-sound lines that clipButtonTooltip composes and the key lines. Setting either part re-reads
 * both and joins them, sound first.
 */
#include "app/clip_button_tooltip.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace app {
namespace {
// Rounds to whole seconds, then shows minutes and two-digit seconds: 125.6 s rounds to 126 and
// shows 2:06.
QString lengthText(double seconds) {
    const long long whole = std::llround(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
// Where each part's lines are kept on the button.
const char* propertyOf(TipPart part) {
    return part == TipPart::kSound ? "soundboardSoundTip" : "soundboardKeyTip";
}

}  // namespace

QString clipButtonTooltip(const ClipButtonTip& tip) {
    QStringList lines;
    if (tip.soundMissing) {
        lines << QStringLiteral("我的声音“%1”的文件已不在，现在播放原声。").arg(tip.soundName);
    } else if (!tip.soundName.isEmpty()) {
        lines << QStringLiteral("我的声音：%1").arg(tip.soundName);
        // Only the presence of a length is tested, so a known length of 0 still shows as 0:00.
        if (tip.seconds) lines << QStringLiteral("长度：%1").arg(lengthText(*tip.seconds));
        lines << QStringLiteral("增益：") + QString::asprintf("%+.1f dB", tip.gainDb);
    }
    return lines.join(QLatin1Char('\n'));
}

void setClipButtonTipPart(QWidget& button, TipPart part, const QString& lines) {
    button.setProperty(propertyOf(part), lines);
    // Both parts are read back from the properties each time, so an empty part adds no blank line.
    QStringList parts;
    for (TipPart each : {TipPart::kSound, TipPart::kKey}) {
        const QString text = button.property(propertyOf(each)).toString();
        if (!text.isEmpty()) parts << text;
    }
    button.setToolTip(parts.join(QLatin1Char('\n')));
}

}  // namespace app
