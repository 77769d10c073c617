// Clicks every one of the ninety clip buttons of a running soundboard, page by page.
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/x11_client.h"
#include "ui/clip_buttons.h"

int main() {
    testsupport::X11Client x;
    if (!x.ok()) return std::fprintf(stderr, "no X display\n"), 2;
    const unsigned long window = x.findWindow("YY主持", 10000);
    if (!window) return std::fprintf(stderr, "no soundboard window\n"), 2;
    int left = 0, top = 0;
    x.clientOrigin(window, left, top);
    // Tab headers of the first three pages, in the row above the buttons.
    const int tabX[3] = {35, 115, 195};
    for (int page = 0; page < 3; ++page) {
        x.click(left + tabX[page], top + 5 + 12);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const auto& row : ui::kClipButtons) {
            if (row.page != page) continue;
            x.click(left + row.left + 36, top + 5 + row.top + 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }
    return 0;
}
