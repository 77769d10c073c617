#include "app/clip_button_tooltip.h"

#include <QStringList>
#include <cmath>

namespace app {
namespace {
QString lengthText(double seconds) {
    const long long whole = std::llround(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString clipButtonTooltip(const ClipButtonTip& tip) {
    QStringList lines;
    if (tip.soundMissing) {
        lines << QStringLiteral("我的声音“%1”的文件已不在，现在播放原声。").arg(tip.soundName);
    } else if (!tip.soundName.isEmpty()) {
        lines << QStringLiteral("我的声音：%1").arg(tip.soundName);
        if (tip.seconds) lines << QStringLiteral("长度：%1").arg(lengthText(*tip.seconds));
        lines << QStringLiteral("增益：") + QString::asprintf("%+.1f dB", tip.gainDb);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace app
