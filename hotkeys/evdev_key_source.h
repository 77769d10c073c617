#pragma once
// Keys of every keyboard under /dev/input, read through libevdev. For Wayland sessions, where
// no program sees another's keys; it needs read access to the event devices (the `input`
// group). Never grabs, so every program still gets its keys.

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/key_state_source.h"

struct libevdev;

namespace hotkeys {

class EvdevKeySource : public KeyStateSource {
  public:
    // Watches `directory` for event* nodes: those there now and those that come later.
    explicit EvdevKeySource(std::string directory = "/dev/input");
    ~EvdevKeySource() override;
    EvdevKeySource(const EvdevKeySource&) = delete;
    EvdevKeySource& operator=(const EvdevKeySource&) = delete;

    void read(KeyStateSnapshot& snapshot) override;
    // One descriptor for all: readable when a keyboard has events or the directory changed.
    int changeDescriptor() const override { return watch_; }

    // Keyboards open now.
    std::size_t keyboardCount() const { return devices_.size(); }
    // Event nodes seen so far that could not be opened for lack of permission.
    std::size_t deniedCount() const { return denied_; }

  private:
    static constexpr int kKeyCount = 0x300;  // KEY_CNT

    struct Device {
        std::string name;  // file name in the directory, e.g. "event3"
        int fd = -1;
        libevdev* evdev = nullptr;
        std::bitset<kKeyCount> down;
    };

    void scanDirectory();
    void followDirectory();
    void openDevice(const std::string& name);
    void closeDevice(std::size_t index);
    // False when the device is gone.
    bool drainDevice(Device& device);
    // pressNow: a press that happened now, not one found already down.
    void keyChanged(Device& device, unsigned code, bool down, bool pressNow);

    std::string directory_;
    int inotify_ = -1;
    int watch_ = -1;  // epoll over inotify_ and every device's descriptor
    std::vector<std::unique_ptr<Device>> devices_;
    std::size_t denied_ = 0;
    // Per virtual key: how many (device, key) pairs hold it down; pressed since the last read.
    std::array<int, 256> downCount_{};
    std::array<bool, 256> pressed_{};
};

}  // namespace hotkeys
