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
    int picture;  // 图片框<picture>
    Write write;
    int value = 0;
};

struct Handler {
    int source;  // 图片框<source>, whose mouse move runs it; 0: the bare background
    std::vector<Step> steps;
};

// Every handler writes all of its fields on every move, in exactly this order. One line per
// step: a step that names several fields writes them left to right.
// clang-format off
const std::vector<Handler>& handlers() {
    using enum Write;
    static const std::vector<Handler> table = {
        {7, {
            {7, Front},
            {7, Width, 130}, {7, Height, 170},
            {9, Height, 90}, {9, Width, 100}, {9, Top, 136},
            {10, Height, 100}, {10, Width, 100},
            {11, Height, 100}, {11, Width, 180}, {11, Left, 210},
            {12, Height, 90}, {12, Width, 230}, {12, Top, 136}}},
        {9, {
            {9, Height, 150}, {9, Width, 150}, {9, Top, 74},
            {9, Front},
            {7, Width, 100}, {7, Height, 100},
            {10, Height, 100}, {10, Width, 100},
            {11, Height, 100}, {11, Width, 180}, {11, Left, 210},
            {12, Height, 90}, {12, Width, 230}, {12, Top, 136}}},
        {10, {
            {10, Front},
            {10, Width, 220}, {10, Height, 140},
            {7, Width, 100}, {7, Height, 100},
            {9, Height, 90}, {9, Width, 100}, {9, Top, 136},
            {11, Height, 100}, {11, Width, 180}, {11, Left, 210},
            {12, Height, 90}, {12, Width, 230}, {12, Top, 136}}},
        {11, {
            {11, Front},
            {11, Height, 120}, {11, Width, 280}, {11, Left, 150},
            {7, Width, 100}, {7, Height, 100},
            {9, Height, 90}, {9, Width, 100}, {9, Top, 136},
            {10, Height, 100}, {10, Width, 100},
            {12, Height, 90}, {12, Width, 230}, {12, Top, 136}}},
        {12, {
            {12, Height, 130}, {12, Width, 290}, {12, Top, 100},
            {12, Front},
            {7, Width, 100}, {7, Height, 100},
            {9, Height, 90}, {9, Width, 100}, {9, Top, 136},
            {10, Height, 100}, {10, Width, 100},
            {11, Height, 100}, {11, Width, 180}, {11, Left, 210}}},
        {0, {
            {12, Left, 106}, {12, Top, 136}, {12, Height, 90},
            {12, Width, 230}}},
    };
    return table;
}
// clang-format on

void apply(MainWindow& window, const Step& step) {
    PictureBox* picture = window.controls().pictureBox(step.picture);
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
        } else {
            QObject::connect(window.controls().pictureBox(handler.source), &PictureBox::mouseMoved,
                             &window, run);
        }
    }
}

}  // namespace ui
