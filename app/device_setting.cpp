#include "app/device_setting.h"

#include <QComboBox>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/device_list.h"
#include "app/logging.h"
#include "app/program.h"

namespace app {

namespace {

constexpr int kNoticeDelayMs = 300;

void reportSave(QComboBox* list, const QString& normalTip, const std::string& path,
                const base::Outcome& saved) {
    if (saved) {
        list->setToolTip(normalTip);
        return;
    }
    const std::string text = saveFailureText(path, saved.error());
    qCWarning(lcSettings, "%s", text.c_str());
    const QString notice = QString::fromStdString(text);
    list->setToolTip(notice);
    // Also shown at the list without waiting for the pointer to rest there, once the dropped
    // list has closed (its closing would take a tip shown now away); it goes by itself and
    // blocks nothing.
    QTimer::singleShot(kNoticeDelayMs, list, [list, notice] {
        if (list->toolTip() == notice)
            QToolTip::showText(list->mapToGlobal(QPoint(0, list->height())), notice, list);
    });
}

}  // namespace

std::string saveFailureText(const std::string& path, int error) {
    return "设置未能保存 (settings not saved): " + path + ": " + std::strerror(error);
}

void installDeviceSetting(QComboBox* list, void* window, Program& program) {
    const QString normalTip = list->toolTip();
    OutputDeviceList* devices = OutputDeviceList::attach(list, window, program);
    // activated: each completed user choice, the current item included; a selection made by
    // the program raises nothing.
    QObject::connect(list, &QComboBox::activated, list, [list, devices, &program, normalTip](int) {
        const launcher::FileLocations& files = program.files();
        const base::Outcome folder = launcher::makeSettingsDirectory(files);
        const base::Outcome saved = devices->choose();
        reportSave(list, normalTip, files.settingsFile, folder ? saved : folder);
    });
    devices->startFollowing();
}

}  // namespace app
