#pragma once
// Event devices for tests, where /dev/uinput is not available: a FIFO that this test program's
// own ioctl() answers the way the kernel answers for an event device, so libevdev works on it
// unchanged. Events written into the FIFO are what the device reports.

#include <linux/input.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace fakeevdev {

struct Capabilities {
    std::string name;
    std::vector<unsigned> keys;  // EV_KEY codes
    std::vector<unsigned> rel;   // EV_REL codes (a mouse)
};

// Makes `path` a FIFO that answers as an event device with these capabilities. Returns a
// descriptor to write its events to (read-write, so the FIFO never sees its last writer go).
int create(const std::string& path, const Capabilities& capabilities);
// The device's key state as the kernel keeps it (asked for at open and after a drop).
void setKernelKey(const std::string& path, unsigned code, bool down);
// Writes events, each SYN_REPORT included as given.
void send(int fd, std::initializer_list<input_event> events);
input_event key(unsigned code, int value);
input_event syn();
input_event dropped();
// EVIOCGRAB requests seen so far, by anyone.
int grabRequests();

}  // namespace fakeevdev
