#pragma once
// The tooltip of a clip button: what the user has given it, its own sound's lines, then its own
// key's. Empty for a button as built.

#include <QString>
#include <optional>

class QWidget;

namespace app {

struct ClipButtonTip {
    // An own sound: the name it shows, its length (when known) and its gain in dB.
    QString soundName;
    std::optional<double> seconds;
    double gainDb = 0.0;
    // Its file is gone: the button plays its built-in clip.
    bool soundMissing = false;
};

// The own sound's lines.
QString clipButtonTooltip(const ClipButtonTip& tip);

enum class TipPart { kSound, kKey };

// Sets one part's lines of the button's tooltip; the other part stays.
void setClipButtonTipPart(QWidget& button, TipPart part, const QString& lines);

}  // namespace app
