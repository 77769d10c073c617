/*
 * Tracks which keys are down on every keyboard event node in a directory, reading each device
 * through libevdev and following nodes that appear, change permissions or vanish through inotify.
 * One epoll descriptor covers the inotify descriptor and every open device, so a caller can wait
 * on it and then call read. read applies directory changes first, then drains each device, closing
 * any that fail, then merges per-virtual-key down counts and press flags into the snapshot.
 * Per-device down bits let a closing device release exactly what it held from the shared counts.
 */
#include "hotkeys/evdev_key_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "hotkeys/virtual_keys.h"

namespace hotkeys {

namespace {

// Any name starting with "event", such as "event12", passes; "mouse0" or "js0" do not.
bool isEventNode(const char* name) { return std::strncmp(name, "event", 5) == 0; }

// A keyboard has at least one key that stands for a virtual key; mice, power buttons and
// the like have none and are left alone.
bool isKeyboard(const libevdev* evdev) {
    if (!libevdev_has_event_type(evdev, EV_KEY)) return false;
    // Only codes 1 to 255 are tested, and only those mapping to a nonzero first virtual key count.
    for (unsigned code = 1; code < 256; ++code)
        if (virtualKeysOfLinuxKey(code).first != 0 && libevdev_has_event_code(evdev, EV_KEY, code))
            return true;
    return false;
}

}  // namespace

namespace {

void watch(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    // The result is not checked; read drains every device whether or not it woke the epoll.
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

EvdevKeySource::EvdevKeySource(std::string directory) : directory_(std::move(directory)) {
    watch_ = epoll_create1(EPOLL_CLOEXEC);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) watch(watch_, inotify_);
    // Nodes appear before udev gives them their group, hence IN_ATTRIB: a node that could not
    // be opened is tried again when its permissions change.
    if (inotify_ >= 0)
        inotify_add_watch(inotify_, directory_.c_str(),
                          IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM);
    // The inotify watch is in place before the scan, so a node created meanwhile is also reported
    // later; openDevice skips names already open.
    scanDirectory();
}

EvdevKeySource::~EvdevKeySource() {
    while (!devices_.empty()) closeDevice(devices_.size() - 1);
    if (inotify_ >= 0) close(inotify_);
    if (watch_ >= 0) close(watch_);
}

void EvdevKeySource::scanDirectory() {
    DIR* dir = opendir(directory_.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (isEventNode(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    // String order puts "event10" before "event2"; it only decides the order of devices_.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) openDevice(name);
}

void EvdevKeySource::openDevice(const std::string& name) {
    // Makes repeated IN_CREATE or IN_ATTRIB events for an open node no-ops.
    for (const auto& device : devices_)
        if (device->name == name) return;
    const std::string path = directory_ + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Counts each failed attempt, so one node denied at the scan and again after an attribute
        // change counts twice.
        if (errno == EACCES || errno == EPERM) ++denied_;
        return;
    }
    libevdev* evdev = nullptr;
    // Non-keyboards are not remembered; a later event for the node opens and tests it again.
    if (libevdev_new_from_fd(fd, &evdev) < 0 || !isKeyboard(evdev)) {
        if (evdev) libevdev_free(evdev);
        close(fd);
        return;
    }
    auto device = std::make_unique<Device>();
    device->name = name;
    device->fd = fd;
    device->evdev = evdev;
    watch(watch_, fd);
    // Keys already down count as down, not as pressed.
    for (unsigned code = 1; code < kKeyCount; ++code)
        if (libevdev_get_event_value(evdev, EV_KEY, code) == 1)
            keyChanged(*device, code, true, false);
    devices_.push_back(std::move(device));
}

void EvdevKeySource::closeDevice(std::size_t index) {
    // The reference stays valid because the erase comes last.
    Device& device = *devices_[index];
    // Whatever it held down is up now.
    for (unsigned code = 1; code < kKeyCount; ++code)
        if (device.down[code]) keyChanged(device, code, false, false);
    libevdev_free(device.evdev);
    epoll_ctl(watch_, EPOLL_CTL_DEL, device.fd, nullptr);
    close(device.fd);
    // Later devices shift down one index, which is why read does not advance after a close.
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EvdevKeySource::followDirectory() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop instead of waiting.
        if (length <= 0) return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is the header plus len bytes of padded name.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events with no name concern the directory itself.
            if (event->len == 0 || !isEventNode(event->name)) continue;
            const std::string name = event->name;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                for (std::size_t i = 0; i < devices_.size(); ++i)
                    if (devices_[i]->name == name) {
                        closeDevice(i);
                        break;
                    }
            } else {
                openDevice(name);
            }
        }
    }
}

void EvdevKeySource::keyChanged(Device& device, unsigned code, bool down, bool pressNow) {
    // Ignoring unchanged states keeps downCount_ balanced when sync events repeat what is known;
    // codes past KEY_CNT are dropped.
    if (code >= kKeyCount || device.down[code] == down) return;
    device.down[code] = down;
    const VirtualKeys keys = virtualKeysOfLinuxKey(code);
    for (std::uint8_t key : {keys.first, keys.second}) {
        if (key == 0) continue;
        // Two keyboards holding Shift give 2; releasing one leaves 1, still down.
        downCount_[key] += down ? 1 : -1;
        // A press and release between reads leaves the count at 0 but this flag set.
        if (down && pressNow) pressed_[key] = true;
    }
}

bool EvdevKeySource::drainDevice(Device& device) {
    input_event event;
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        const int rc = libevdev_next_event(device.evdev, flags, &event);
        if (rc == -EAGAIN) {
            // EAGAIN in normal mode means the queue is empty; in sync mode it means the sync is
            // over.
            if (flags == LIBEVDEV_READ_FLAG_NORMAL) return true;
            flags = LIBEVDEV_READ_FLAG_NORMAL;  // caught up after a drop; read on
            continue;
        }
        if (rc < 0) return false;  // -ENODEV: unplugged
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // The kernel dropped events: libevdev hands out the difference between what we
            // saw and the device's state now, then normal events again.
            flags = LIBEVDEV_READ_FLAG_SYNC;
            // The sync events that follow go through keyChanged with pressNow true, so keys found
            // newly down count as pressed.
            if (event.type == EV_SYN && event.code == SYN_DROPPED) continue;
        }
        // Repeats (value 2) change nothing.
        if (event.type == EV_KEY && (event.value == 0 || event.value == 1))
            keyChanged(device, event.code, event.value == 1, true);
    }
}

void EvdevKeySource::read(KeyStateSnapshot& snapshot) {
    followDirectory();
    // The index advances only on success, since closeDevice erases element i.
    for (std::size_t i = 0; i < devices_.size();) {
        if (drainDevice(*devices_[i]))
            ++i;
        else
            closeDevice(i);
    }
    for (int key = 1; key < 256; ++key) {
        // Bits already in the caller's snapshot are kept and ORed with this source's state.
        std::int16_t state = snapshot[key];
        if (downCount_[key] > 0) state |= kKeyDown;
        if (pressed_[key]) state |= kKeyPressedSinceRead;
        snapshot[key] = state;
        // Cleared every read, so a tap is reported once.
        pressed_[key] = false;
    }
}

}  // namespace hotkeys
