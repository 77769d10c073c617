#pragma once
// The drop-down list 组合框1: filled from the audio library's devices at start-up, its choices
// switching the output and stored in the settings file, and kept in step with the server's
// devices while the program runs.
//
// The stored device is its number (通道) and, once the user has chosen one, its server name
// (通道名). A stored name wins over the number: it finds the device wherever it now stands.
// While the named device is missing, the output plays on the default device, the list's
// tooltip says so, and the output goes back to the named device as soon as it is there again;
// the file is not rewritten. A file with only a number is read as it always was; a number
// beyond the list of a server that has not answered yet is opened once the list reaches it.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "audio/device_choice.h"
#include "base/outcome.h"

class QComboBox;

namespace app {

class Program;

class OutputDeviceList : public QObject {
  public:
    // Device loop, stored device, Init and selection, at start-up; never writes the settings
    // file. The object is a child of `list`. `window` is passed on to the library's Init.
    static OutputDeviceList* attach(QComboBox* list, void* window, Program& program);

    // A user's choice (also of the item already selected): Free, Init on the item's device,
    // store its number and name. A failure, with its error, when they could not be stored.
    base::Outcome choose();

    // A newer device list from the library (devices 1..kLastDevice).
    void follow(const audio::OutputDevices& devices);

    // Starts following the library's list (the program's device watch).
    void startFollowing();

  private:
    OutputDeviceList(QComboBox* list, void* window, Program& program);
    void chooseAtStart();
    void fill(const audio::OutputDevices& devices);
    void open(int device);
    void setMissing(bool missing);

    QComboBox* const list_;
    void* const window_;
    Program& program_;
    QString normalTip_;
    audio::OutputDevices devices_;
    // The server name of the device the output belongs on; empty: none known (a number-only
    // file, or a device without a name), and then the list does not move the output.
    std::string wanted_;
    // A stored number beyond the list at start-up, to open once the list reaches it.
    std::optional<int> pendingNumber_;
    bool missing_ = false;
};

}  // namespace app
