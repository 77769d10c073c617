/*
 * Keeps the device drop-down in step with the audio library's output devices. attach fills it from
 * the start-up device scan and opens the stored device, by server name first and by number
 * otherwise. startFollowing hands later lists to follow, which moves the output back to the wanted
 * device or onto the default one and updates the missing-device tooltip. choose handles the user's
 * pick. wanted_, pendingNumber_ and missing_ carry state between these calls.
 */
#include "app/device_list.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/logging.h"
#include "app/program.h"

namespace app {

namespace {

// Each item's device number is in the default user role, set by insertItem. Its server name is
// kept in this role beside it.
constexpr int kServerNameRole = Qt::UserRole + 1;
constexpr const char* kDefaultDevice = "default";  // the library's name for device 1

// Selecting item k: past the end selects the last item, below 0 none.
void selectItem(QComboBox* list, long long k) {
    // With 3 items, k = 5 selects item 2, and k = -1 selects none.
    if (k >= list->count()) k = list->count() - 1;
    list->setCurrentIndex(k < 0 ? -1 : static_cast<int>(k));
}

// The number of the device the library names `serverName`; 0 when there is none.
int numberOf(const audio::OutputDevices& devices, const std::string& serverName) {
    // Numbers are 1-based positions in the library's list, and empty slots are skipped, so a name
    // in slot 2 gives 3.
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i] && devices[i]->serverName == serverName) return static_cast<int>(i) + 1;
    return 0;
}

// The device the output is on; nothing when no listed device is.
const audio::OutputDevice* openDevice(const audio::OutputDevices& devices) {
    for (const auto& device : devices)
        if (device && device->open) return &*device;
    return nullptr;
}

QString missingText(const std::string& serverName) {
    return QString::fromStdString(
        "找不到保存的设备，暂用默认设备 (saved device not found, "
        "playing on the default device until it is back): " +
        serverName);
}

}  // namespace

OutputDeviceList::OutputDeviceList(QComboBox* list, void* window, Program& program)
    : QObject(list), list_(list), window_(window), program_(program), normalTip_(list->toolTip()) {}

OutputDeviceList* OutputDeviceList::attach(QComboBox* list, void* window, Program& program) {
    auto* devices = new OutputDeviceList(list, window, program);
    devices->chooseAtStart();
    return devices;
}

void OutputDeviceList::fill(const audio::OutputDevices& devices) {
    devices_ = devices;
    // The items: devices 1, 2, … up to the first missing one (the list takes no item beyond
    // its end, so later ones stay out).
    std::vector<const audio::OutputDevice*> items;
    // Stops at the first empty slot, so an item's index plus one is always its device number.
    for (const auto& device : devices) {
        if (!device) break;
        items.push_back(&*device);
    }
    // Compares each item's text and server name. An unchanged list keeps its selection and any
    // open popup.
    bool same = list_->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->itemText(i).toStdString() == items[i]->name &&
               list_->itemData(i, kServerNameRole).toString().toStdString() == items[i]->serverName;
    if (same) return;  // an open drop-down stays as it is
    // Clearing drops the selection, and callers select again afterwards.
    list_->clear();
    QStringList shown;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // The library names devices in UTF-8.
        list_->insertItem(i, QString::fromStdString(items[i]->name), i + 1);
        list_->setItemData(i, QString::fromStdString(items[i]->serverName), kServerNameRole);
        shown << QString::fromStdString(items[i]->name + " (" + items[i]->serverName + ")");
    }
    qCInfo(lcAudio, "device list: %s", qUtf8Printable(shown.join(", ")));
}

// The output is freed before it is opened again on the new device, and -1 opens the default
// device.
void OutputDeviceList::open(int device) {
    audio::bass::Binding& library = program_.audioLibrary();
    library.Free();
    audio::openOutput(library, device, window_);
}

void OutputDeviceList::setMissing(bool missing) {
    if (missing == missing_) return;
    missing_ = missing;
    // missingText names wanted_, so wanted_ must be set before the tooltip is switched on.
    list_->setToolTip(missing ? missingText(wanted_) : normalTip_);
}

void OutputDeviceList::chooseAtStart() {
    audio::bass::Binding& library = program_.audioLibrary();
    const std::string& settings = program_.files().settingsDirectory;
    // Asked for on the start-up worker while the window was built, or here.
    fill(program_.deviceScan().takeDeviceNames(library));

    // A stored name wins, and the number is not read at all.
    if (const std::optional<std::string> name = audio::storedDeviceName(settings)) {
        wanted_ = *name;
        const int number = numberOf(devices_, wanted_);
        // A device found past the first gap in the list has no item, so it is treated as missing.
        if (number > 0 && number <= list_->count()) {
            qCInfo(lcAudio, "output on stored device %s (now %d); %d in the list", wanted_.c_str(),
                   number, list_->count());
            audio::openOutput(library, number, window_);
            selectItem(list_, number - 1);
        } else {
            qCInfo(lcAudio, "stored device %s not in the list: output on the default device",
                   wanted_.c_str());
            audio::openOutput(library, -1, window_);
            selectItem(list_, 0);
            setMissing(true);
        }
        return;
    }

    // This branch covers a number-only file, or no stored device at all.
    const std::optional<int> stored = audio::storedDeviceNumber(settings);
    if (!stored) {
        qCInfo(lcAudio, "output on the default device (none stored); %d in the list",
               list_->count());
        audio::openOutput(library, -1, window_);
        selectItem(list_, 0);
        return;
    }
    qCInfo(lcAudio, "output on stored device %d (%s); %d in the list", *stored,
           *stored >= 1 && *stored <= list_->count() ? qUtf8Printable(list_->itemText(*stored - 1))
                                                     : "not in the list",
           list_->count());
    audio::openOutput(library, *stored, window_);
    // A stored 0 selects no item, because selectItem receives -1.
    selectItem(list_, static_cast<long long>(*stored) - 1);
    // A number beyond the list leaves wanted_ empty, so follow does not move the output until
    // pendingNumber_ is adopted.
    if (*stored >= 1 && *stored <= list_->count())
        wanted_ = devices_[*stored - 1]->serverName;
    else if (*stored > list_->count())
        pendingNumber_ = *stored;  // a server that comes later may have it
}

void OutputDeviceList::startFollowing() {
    program_.deviceWatch().start(program_.audioLibrary(), devices_,
                                 [this](const audio::OutputDevices& now) { follow(now); });
}

void OutputDeviceList::follow(const audio::OutputDevices& devices) {
    // Read before fill, since clearing the list loses the current item.
    const QString current = list_->currentData(kServerNameRole).toString();
    fill(devices);
    // Once the list reaches the pending number, its device becomes the wanted one. The code below
    // then opens it if the output is elsewhere.
    if (wanted_.empty() && pendingNumber_ && *pendingNumber_ <= list_->count()) {
        wanted_ = devices_[*pendingNumber_ - 1]->serverName;
        pendingNumber_.reset();
        qCInfo(lcAudio, "stored device %d is there now: %s", numberOf(devices_, wanted_),
               wanted_.c_str());
    }
    if (wanted_.empty()) {
        // Nothing to follow: the selection stays on the device it showed, if it is still there.
        const int number = current.isEmpty() ? 0 : numberOf(devices_, current.toStdString());
        if (number > 0) selectItem(list_, number - 1);
        return;
    }
    const int number = numberOf(devices_, wanted_);
    const audio::OutputDevice* on = openDevice(devices_);
    if (number > 0 && number <= list_->count()) {
        // The output is reopened only when it is not already on the wanted device, so an unchanged
        // list causes no audio gap.
        if (!on || on->serverName != wanted_) {
            qCInfo(lcAudio, "output back on %s (now %d)", wanted_.c_str(), number);
            open(number);
        }
        selectItem(list_, number - 1);
        setMissing(false);
        return;
    }
    // Gone: the default device plays until it is back.
    if (!on || on->serverName != kDefaultDevice) {
        qCInfo(lcAudio, "device %s is gone: output on the default device", wanted_.c_str());
        open(-1);
    }
    selectItem(list_, 0);
    setMissing(true);
}

base::Outcome OutputDeviceList::choose() {
    // This is the device number given at insertion, not the row index.
    const int device = list_->itemData(list_->currentIndex()).toInt();
    const std::string serverName = list_->currentData(kServerNameRole).toString().toStdString();
    qCInfo(lcAudio, "output on device %d (%s, %s), chosen by the user", device,
           qUtf8Printable(list_->currentText()), serverName.c_str());
    // The user's pick replaces the followed device and drops any pending number.
    wanted_ = serverName;
    pendingNumber_.reset();
    setMissing(false);
    return audio::switchOutput(program_.audioLibrary(), device, serverName, window_,
                               program_.files().settingsDirectory);
}

}  // namespace app
