// Recording audio library: every call is appended as one line to the file named by
// SB_BASS_LOG, e.g. "BASS_ChannelPlay 3 1". Devices are scripted by SB_BASS_DEVICES, names
// separated by ';' for devices 1, 2, …; an empty name is a missing device (default: one
// device, "Default"), or by the file SB_BASS_DEVICES_FILE, read again at each call; a device's
// driver text (the server's name for it) is "id:" and its name. The device the library was
// initialised on carries BASS_DEVICE_INIT, wherever it moves
// (-1 is device 1).
// Stream handles count up from 1.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bass.h"

#define API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
DWORD g_nextHandle = 1;
std::vector<std::string> g_devices;
bool g_devicesRead = false;
bool g_initialised = false;
std::string g_initDevice;  // the name of the device initialised on
std::vector<const char*> g_drivers;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
    const char* path = std::getenv("SB_BASS_LOG");
    if (!path) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    n = std::min<int>(n, sizeof line - 2);
    line[n++] = '\n';
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line, n);  // one write per line keeps lines whole across threads
    (void)ignored;
    close(fd);
}

// Text handed out stays valid for the life of the process, as the real library's does.
const char* intern(const std::string& text) {
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

void parseDevices(const std::string& all) {
    g_devices.clear();
    g_drivers.clear();
    size_t start = 0;
    while (start <= all.size() && !all.empty()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        g_devices.push_back(all.substr(start, end - start));
        g_drivers.push_back(intern("id:" + g_devices.back()));
        start = end + 1;
    }
}

const std::vector<std::string>& devices() {
    // SB_BASS_DEVICES_FILE: the list is read from that file at each call, so a test can plug
    // devices in and out.
    if (const char* file = std::getenv("SB_BASS_DEVICES_FILE")) {
        static std::string last;
        std::ifstream in(file, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!g_devicesRead || all != last) parseDevices(all);
        last = all;
        g_devicesRead = true;
    } else if (!g_devicesRead) {
        g_devicesRead = true;
        const char* names = std::getenv("SB_BASS_DEVICES");
        parseDevices(names ? names : "Default");
    }
    return g_devices;
}

bool deviceExists(long device) {
    const auto& list = devices();
    return device >= 1 && device <= long(list.size()) && !list[device - 1].empty();
}

}  // namespace

API BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) {
    std::lock_guard lock(g_mutex);
    log("BASS_Init %d %u %u %s %s", device, freq, flags, win ? "win" : "null",
        clsid ? "clsid" : "null");
    if (g_initialised) return 0;
    if (device != -1 && device != 0 && !deviceExists(device)) return 0;
    g_initialised = true;
    const auto& list = devices();
    g_initDevice = device == 0 || list.empty() ? "" : list[device == -1 ? 0 : device - 1];
    return 1;
}

API BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    std::lock_guard lock(g_mutex);
    log("BASS_GetDeviceInfo %u", device);
    if (!deviceExists(long(device))) return 0;
    info->name = intern(devices()[device - 1]);
    info->driver = g_drivers[device - 1];
    info->flags = BASS_DEVICE_ENABLED;
    if (g_initialised && devices()[device - 1] == g_initDevice) info->flags |= BASS_DEVICE_INIT;
    return 1;
}

API HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags) {
    std::lock_guard lock(g_mutex);
    DWORD handle = g_initialised ? g_nextHandle++ : 0;
    log("BASS_StreamCreateFile %d %p %llu %llu %u -> %u", mem, file,
        static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), flags,
        handle);
    return handle;
}

API BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    log("BASS_ChannelPlay %u %d", handle, restart);
    return handle != 0;
}

API BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    log("BASS_ChannelSetAttribute %u %u %.9g", handle, attrib, double(value));
    return handle != 0;
}

API BOOL BASS_ChannelStop(DWORD handle) {
    log("BASS_ChannelStop %u", handle);
    return handle != 0;
}

API BOOL BASS_StreamFree(HSTREAM handle) {
    log("BASS_StreamFree %u", handle);
    return handle != 0;
}

API BOOL BASS_Free(void) {
    std::lock_guard lock(g_mutex);
    log("BASS_Free");
    bool was = g_initialised;
    g_initialised = false;
    return was;
}

API int BASS_ErrorGetCode(void) { return 0; }
