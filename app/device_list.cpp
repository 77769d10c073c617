#include "app/device_list.h"

#include <QComboBox>
#include <QString>

#include "app/logging.h"
#include "app/program.h"
#include "audio/device_choice.h"

namespace app {

namespace {

// Selecting item k: past the end selects the last item, below 0 none.
void selectItem(QComboBox* list, long long k) {
    if (k >= list->count()) k = list->count() - 1;
    list->setCurrentIndex(k < 0 ? -1 : static_cast<int>(k));
}

}  // namespace

void chooseOutputDeviceAtStart(QComboBox* list, void* window, Program& program) {
    audio::bass::Binding& library = program.audioLibrary();
    // Asked for on the start-up worker while the window was built, or here.
    const DeviceNames names = program.deviceScan().takeDeviceNames(library);
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
        const std::optional<std::string>& name = names[i - 1];
        if (!name) continue;
        // The list takes no item beyond its end: after a missing device, later ones stay out.
        if (i - 1 > list->count()) continue;
        // The library names devices in UTF-8.
        list->insertItem(i - 1, QString::fromStdString(*name), i);
    }
    const std::optional<int> stored = audio::storedDeviceNumber(program.files().settingsDirectory);
    if (!stored) {
        qCInfo(lcAudio, "output on the default device (none stored); %d in the list",
               list->count());
        audio::openOutput(library, -1, window);
        selectItem(list, 0);
        return;
    }
    qCInfo(lcAudio, "output on stored device %d (%s); %d in the list", *stored,
           *stored >= 1 && *stored <= list->count() ? qUtf8Printable(list->itemText(*stored - 1))
                                                    : "not in the list",
           list->count());
    audio::openOutput(library, *stored, window);
    selectItem(list, static_cast<long long>(*stored) - 1);
}

base::Outcome onDeviceChosen(QComboBox* list, void* window, Program& program) {
    qCInfo(lcAudio, "output on device %d (%s), chosen by the user",
           list->itemData(list->currentIndex()).toInt(), qUtf8Printable(list->currentText()));
    return audio::switchOutput(program.audioLibrary(), list->itemData(list->currentIndex()).toInt(),
                               window, program.files().settingsDirectory);
}

}  // namespace app
