#pragma once
// Which clip a recording is: its loudness curve, 10 ms a step from its first loud sample on,
// against those of the function keys' clips, decoded from the program's own clip blocks.

#include <cstdint>
#include <vector>

namespace testsupport {

struct Recognised {
    int button = 0;        // the button whose clip is most alike, 0 for none
    double likeness = -1;  // 1 for the same curve, whatever the level
};

// The function-key clip (F1 to F12's buttons) that `mono` (at `rate`) sounds most like; none
// when one of those clips cannot be decoded.
Recognised recogniseFunctionKeyClip(const std::vector<int16_t>& mono, int rate);

}  // namespace testsupport
