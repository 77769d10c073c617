/*
 * Stands in for the kernel's evdev nodes: each fake device is a FIFO, and this program's ioctl is
 * replaced so that requests on a FIFO whose inode is registered are answered from a Device record.
 * Events reach the reader through the FIFO itself, written by send. The key state that EVIOCGKEY
 * reports is kept apart from that stream and changes only through setKernelKey. g_mutex guards the
 * registry between the test's calls and ioctl.
 */
#include "tests/hotkeys/fake_evdev.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace fakeevdev {
namespace {

// down is the kernel's key state as EVIOCGKEY reports it; sending events never changes it.
struct Device {
    Capabilities capabilities;
    std::bitset<KEY_CNT> down;
};

std::mutex g_mutex;
// Keyed by inode because ioctl gets only a descriptor, and fstat on it gives the inode.
std::map<ino_t, Device> g_devices;  // by the FIFO's inode
std::atomic<int> g_grabs{0};

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("no such node: " + path);
    return st.st_ino;
}

// Writes an evdev bit mask into the caller's buffer: bit 30 sets 0x40 in byte 3. Bits past the
// buffer are left out, and the whole buffer size is returned, as evdev does.
int copyBits(void* out, unsigned size, const std::vector<unsigned>& bits) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::memset(bytes, 0, size);
    for (unsigned bit : bits)
        if (bit / 8 < size) bytes[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    return static_cast<int>(size);
}

int fail(int error) {
    errno = error;
    return -1;
}

// What the kernel's evdev answers; only what libevdev asks for.
int answer(Device& device, unsigned long request, void* arg) {
    // size is the caller's buffer length, which the variable-length requests below fill up to.
    const unsigned nr = _IOC_NR(request);
    const unsigned size = _IOC_SIZE(request);
    if (request == EVIOCGRAB) {
        ++g_grabs;
        return 0;
    }
    if (request == EVIOCGVERSION) {
        *static_cast<int*>(arg) = EV_VERSION;
        return 0;
    }
    if (request == EVIOCGID) {
        *static_cast<input_id*>(arg) = input_id{BUS_VIRTUAL, 1, 1, 1};
        return 0;
    }
    if (request == EVIOCGREP) {
        auto* rep = static_cast<unsigned*>(arg);
        rep[0] = 250;
        rep[1] = 33;
        return 0;
    }
    // Whatever is not an evdev read request is refused with EINVAL, as a driver would.
    if (_IOC_TYPE(request) != 'E' || _IOC_DIR(request) != _IOC_READ) return fail(EINVAL);
    const Capabilities& caps = device.capabilities;
    switch (nr) {
        case 0x06: {  // EVIOCGNAME
            // The name is copied with its terminating zero, cut to the buffer.
            const std::size_t n = std::min<std::size_t>(caps.name.size() + 1, size);
            std::memcpy(arg, caps.name.c_str(), n);
            return static_cast<int>(n);
        }
        case 0x07:  // EVIOCGPHYS
        case 0x08:  // EVIOCGUNIQ
            return fail(ENOENT);
        case 0x18: {  // EVIOCGKEY
            std::vector<unsigned> down;
            for (unsigned code = 0; code < KEY_CNT; ++code)
                if (device.down[code]) down.push_back(code);
            return copyBits(arg, size, down);
        }
        case 0x09:  // EVIOCGPROP
        case 0x19:  // EVIOCGLED
        case 0x1a:  // EVIOCGSND
        case 0x1b:  // EVIOCGSW
            return copyBits(arg, size, {});
        default:
            break;
    }
    // EVIOCGBIT(0) asks which event types exist: SYN always, KEY and REL only when listed. kMouse
    // gives all three, kPowerButton SYN and KEY.
    if (nr >= 0x20 && nr < 0x20 + EV_CNT) {  // EVIOCGBIT(type)
        const unsigned type = nr - 0x20;
        if (type == 0) {
            std::vector<unsigned> types{EV_SYN};
            if (!caps.keys.empty()) types.push_back(EV_KEY);
            if (!caps.rel.empty()) types.push_back(EV_REL);
            return copyBits(arg, size, types);
        }
        if (type == EV_KEY) return copyBits(arg, size, caps.keys);
        if (type == EV_REL) return copyBits(arg, size, caps.rel);
        return copyBits(arg, size, {});
    }
    return fail(EINVAL);
}

}  // namespace

// Opened read-write and non-blocking, so the open does not wait for a reader and writes do not
// wait either; the source opens the node itself. Failures throw.
int create(const std::string& path, const Capabilities& capabilities) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open " + path);
    std::lock_guard lock(g_mutex);
    g_devices[inodeOf(path)] = Device{capabilities, {}};
    return fd;
}

void setKernelKey(const std::string& path, unsigned code, bool down) {
    std::lock_guard lock(g_mutex);
    g_devices.at(inodeOf(path)).down[code] = down;
}

// Each event is written whole with a zero timestamp; a short write throws.
void send(int fd, std::initializer_list<input_event> events) {
    for (const input_event& event : events)
        if (write(fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event))
            throw std::runtime_error("write to a fake event device");
}

input_event key(unsigned code, int value) {
    input_event event{};
    event.type = EV_KEY;
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    return event;
}

input_event syn() {
    input_event event{};
    event.type = EV_SYN;
    event.code = SYN_REPORT;
    return event;
}

input_event dropped() {
    input_event event{};
    event.type = EV_SYN;
    event.code = SYN_DROPPED;
    return event;
}

int grabRequests() { return g_grabs.load(); }

}  // namespace fakeevdev

// Every ioctl of this program comes here; those on a fake device's FIFO are answered above,
// all others go to the kernel.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        std::lock_guard lock(fakeevdev::g_mutex);
        auto it = fakeevdev::g_devices.find(st.st_ino);
        if (it != fakeevdev::g_devices.end()) return fakeevdev::answer(it->second, request, arg);
    }
    // The raw system call, because calling ioctl here would come back into this function.
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}
