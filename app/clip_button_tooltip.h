#pragma once
// The tooltip of a clip button: what the user has given it. Empty for a button as built.

#include <QString>
#include <optional>

namespace app {

struct ClipButtonTip {
    // An own sound: the name it shows, its length (when known) and its gain in dB.
    QString soundName;
    std::optional<double> seconds;
    double gainDb = 0.0;
    // Its file is gone: the button plays its built-in clip.
    bool soundMissing = false;
};

QString clipButtonTooltip(const ClipButtonTip& tip);

}  // namespace app
