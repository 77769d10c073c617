#pragma once
// The XP-like skin: push buttons, drop-down lists, tab headings and sliders drawn in the
// manner of that theme, with the one-pixel outer frame in the colour of the chosen scheme.

#include <QColor>

namespace ui {

// Scheme 1, 2 or 3 switches the skin on with that frame colour; any other number switches it
// off again (back to the plain style). Applies to existing and new widgets.
void applySkin(int scheme);

// The frame colour of a scheme; invalid for a number that is not a scheme.
QColor skinFrameColour(int scheme);

}  // namespace ui
