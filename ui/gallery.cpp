#include "ui/gallery.h"

#include <QObject>
#include <initializer_list>
#include <vector>

#include "ui/main_window.h"
#include "ui/picture_box.h"

namespace ui {

namespace {

enum class Write { Front, Left, Top, Width, Height };

// One write of a handler: bring a picture to the front, or set one geometry field.
struct Step {
    const char* picture;
    Write write;
    int value = 0;
};

struct Handler {
    const char* source;  // the picture whose mouse move runs it; nullptr: the bare background
    std::vector<Step> steps;
};

// Every handler writes all of its fields on every move, in exactly this order. One line per
// step: a step that names several fields writes them left to right.
// clang-format off
const std::vector<Handler>& handlers() {
    using enum Write;
    static const std::vector<Handler> table = {
        {"图片框7", {
            {"图片框7", Front},
            {"图片框7", Width, 130}, {"图片框7", Height, 170},
            {"图片框9", Height, 90}, {"图片框9", Width, 100}, {"图片框9", Top, 136},
            {"图片框10", Height, 100}, {"图片框10", Width, 100},
            {"图片框11", Height, 100}, {"图片框11", Width, 180}, {"图片框11", Left, 210},
            {"图片框12", Height, 90}, {"图片框12", Width, 230}, {"图片框12", Top, 136}}},
        {"图片框9", {
            {"图片框9", Height, 150}, {"图片框9", Width, 150}, {"图片框9", Top, 74},
            {"图片框9", Front},
            {"图片框7", Width, 100}, {"图片框7", Height, 100},
            {"图片框10", Height, 100}, {"图片框10", Width, 100},
            {"图片框11", Height, 100}, {"图片框11", Width, 180}, {"图片框11", Left, 210},
            {"图片框12", Height, 90}, {"图片框12", Width, 230}, {"图片框12", Top, 136}}},
        {"图片框10", {
            {"图片框10", Front},
            {"图片框10", Width, 220}, {"图片框10", Height, 140},
            {"图片框7", Width, 100}, {"图片框7", Height, 100},
            {"图片框9", Height, 90}, {"图片框9", Width, 100}, {"图片框9", Top, 136},
            {"图片框11", Height, 100}, {"图片框11", Width, 180}, {"图片框11", Left, 210},
            {"图片框12", Height, 90}, {"图片框12", Width, 230}, {"图片框12", Top, 136}}},
        {"图片框11", {
            {"图片框11", Front},
            {"图片框11", Height, 120}, {"图片框11", Width, 280}, {"图片框11", Left, 150},
            {"图片框7", Width, 100}, {"图片框7", Height, 100},
            {"图片框9", Height, 90}, {"图片框9", Width, 100}, {"图片框9", Top, 136},
            {"图片框10", Height, 100}, {"图片框10", Width, 100},
            {"图片框12", Height, 90}, {"图片框12", Width, 230}, {"图片框12", Top, 136}}},
        {"图片框12", {
            {"图片框12", Height, 130}, {"图片框12", Width, 290}, {"图片框12", Top, 100},
            {"图片框12", Front},
            {"图片框7", Width, 100}, {"图片框7", Height, 100},
            {"图片框9", Height, 90}, {"图片框9", Width, 100}, {"图片框9", Top, 136},
            {"图片框10", Height, 100}, {"图片框10", Width, 100},
            {"图片框11", Height, 100}, {"图片框11", Width, 180}, {"图片框11", Left, 210}}},
        {nullptr, {
            {"图片框12", Left, 106}, {"图片框12", Top, 136}, {"图片框12", Height, 90},
            {"图片框12", Width, 230}}},
    };
    return table;
}
// clang-format on

void apply(MainWindow& window, const Step& step) {
    QWidget* picture = window.control(step.picture);
    if (!picture) return;
    switch (step.write) {
        case Write::Front:
            // Top of its siblings; raise() neither moves, resizes nor activates.
            picture->raise();
            break;
        case Write::Left:
            picture->move(step.value, picture->y());
            break;
        case Write::Top:
            picture->move(picture->x(), step.value);
            break;
        case Write::Width:
            picture->resize(step.value, picture->height());
            break;
        case Write::Height:
            picture->resize(picture->width(), step.value);
            break;
    }
}

}  // namespace

void installGallery(MainWindow& window) {
    for (const Handler& handler : handlers()) {
        auto run = [&window, &handler] {
            for (const Step& step : handler.steps) apply(window, step);
        };
        if (!handler.source) {
            QObject::connect(&window, &MainWindow::backgroundMouseMoved, &window, run);
        } else if (auto* picture = window.control<PictureBox>(handler.source)) {
            QObject::connect(picture, &PictureBox::mouseMoved, &window, run);
        }
    }
}

}  // namespace ui
