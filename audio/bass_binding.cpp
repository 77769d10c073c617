#include "audio/bass_binding.h"

#include <dlfcn.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace audio::bass {

namespace {

std::string g_modulePath;
std::mutex g_bindMutex;  // guards the module load and every first look-up
void* g_module = nullptr;

// Shows the fatal error, on the GUI thread whichever thread asked, and ends the process.
[[noreturn]] void failToBind(const char* function) {
    const std::string message = "无法从音频库 " + g_modulePath + " 载入函数 " + function +
                                " (cannot bind " + function + " from " + g_modulePath + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    auto show = [&message, function] {
        // The title names the module file and the function too, so the box says it at a
        // glance (and can be told apart from any other window).
        const QString title = QString::fromStdString(g_modulePath + ": " + function);
        QMessageBox::critical(nullptr, title, QString::fromStdString(message));
    };
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    }
    std::_Exit(1);
}

void* loadModule() {
    if (g_module) return g_module;
    if (!g_modulePath.empty()) g_module = dlopen(g_modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_module) g_module = dlopen("libbass.so", RTLD_NOW | RTLD_LOCAL);
    return g_module;
}

// Binds `name` on the first call and keeps the address; safe from any thread.
template <typename Fn>
Fn bound(std::atomic<Fn>& slot, const char* name) {
    Fn fn = slot.load(std::memory_order_acquire);
    if (fn) return fn;
    void* symbol = nullptr;
    {
        std::lock_guard lock(g_bindMutex);
        fn = slot.load(std::memory_order_relaxed);
        if (fn) return fn;
        void* module = loadModule();
        symbol = module ? dlsym(module, name) : nullptr;
        if (symbol) slot.store(reinterpret_cast<Fn>(symbol), std::memory_order_release);
    }
    // The lock is released first: the error box may need the GUI thread, which may be
    // waiting for it.
    if (!symbol) failToBind(name);
    return reinterpret_cast<Fn>(symbol);
}

#define SB_BOUND(name)                                   \
    static std::atomic<decltype(&::name)> slot{nullptr}; \
    return bound(slot, #name)

}  // namespace

void setModulePath(std::string path) { g_modulePath = std::move(path); }

const std::string& modulePath() { return g_modulePath; }

BOOL Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid) {
    auto fn = [] { SB_BOUND(BASS_Init); }();
    return fn(device, freq, flags, window, clsid);
}

BOOL GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    auto fn = [] { SB_BOUND(BASS_GetDeviceInfo); }();
    return fn(device, info);
}

HSTREAM StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    auto fn = [] { SB_BOUND(BASS_StreamCreateFile); }();
    return fn(mem, file, offset, length, flags);
}

BOOL ChannelPlay(DWORD handle, BOOL restart) {
    auto fn = [] { SB_BOUND(BASS_ChannelPlay); }();
    return fn(handle, restart);
}

BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    auto fn = [] { SB_BOUND(BASS_ChannelSetAttribute); }();
    return fn(handle, attrib, value);
}

BOOL ChannelStop(DWORD handle) {
    auto fn = [] { SB_BOUND(BASS_ChannelStop); }();
    return fn(handle);
}

BOOL StreamFree(HSTREAM handle) {
    auto fn = [] { SB_BOUND(BASS_StreamFree); }();
    return fn(handle);
}

BOOL Free() {
    auto fn = [] { SB_BOUND(BASS_Free); }();
    return fn();
}

}  // namespace audio::bass
