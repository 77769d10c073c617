#include "app/device_list.h"

#include <QComboBox>
#include <QString>

#include "app/device_scan.h"
#include "audio/device_choice.h"

namespace app {

namespace {

// Selecting item k: past the end selects the last item, below 0 none.
void selectItem(QComboBox* list, long long k) {
    if (k >= list->count()) k = list->count() - 1;
    list->setCurrentIndex(k < 0 ? -1 : static_cast<int>(k));
}

}  // namespace

void chooseOutputDeviceAtStart(QComboBox* list, void* window, const std::string& runDirectory) {
    // Asked for on the start-up worker while the window was built, or here.
    const DeviceNames names = takeDeviceNames();
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
        const std::optional<std::string>& name = names[i - 1];
        if (!name) continue;
        // The list takes no item beyond its end: after a missing device, later ones stay out.
        if (i - 1 > list->count()) continue;
        // The library names devices in UTF-8.
        list->insertItem(i - 1, QString::fromStdString(*name), i);
    }
    const std::optional<int> stored = audio::storedDeviceNumber(runDirectory);
    if (!stored) {
        audio::openOutput(-1, window);
        selectItem(list, 0);
        return;
    }
    audio::openOutput(*stored, window);
    selectItem(list, static_cast<long long>(*stored) - 1);
}

bool onDeviceChosen(QComboBox* list, void* window, const std::string& runDirectory) {
    return audio::switchOutput(list->itemData(list->currentIndex()).toInt(), window, runDirectory);
}

void installDeviceChoice(QComboBox* list, void* window, const std::string& runDirectory) {
    chooseOutputDeviceAtStart(list, window, runDirectory);
    // activated: each completed user choice, the current item included; a selection made by
    // the program raises nothing.
    QObject::connect(list, &QComboBox::activated, list, [list, window, runDirectory](int) {
        onDeviceChosen(list, window, runDirectory);
    });
}

}  // namespace app
