#include "audiolib/library.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace audiolib {
namespace {
constexpr int kDefaultRate = 44100;
}

Library& Library::instance() {
    static Library* library = new Library;
    return *library;
}

bool Library::ensureSdl() {
    if (sdlReady_) return true;
    // The host program owns its signals; SDL's audio subsystem pulls in its event subsystem,
    // which would otherwise turn SIGINT and SIGTERM into quit events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_DISABLE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_DISABLE);
    sdlReady_ = true;
    return true;
}

bool Library::init(int device, DWORD freq, int& error) {
    std::lock_guard lock(mutex_);
    if (initialised_) {
        error = BASS_ERROR_ALREADY;
        return false;
    }
    if (device < -1) {
        error = BASS_ERROR_DEVICE;
        return false;
    }
    int rate = freq == 0 ? kDefaultRate : static_cast<int>(std::min<DWORD>(freq, 384000));
    std::unique_ptr<Mixer> mixer;
    std::string sdlName;
    int number = device == -1 ? 1 : device;
    if (number == 0) {
        mixer = Mixer::silent(rate);
    } else {
        if (!ensureSdl()) {
            error = BASS_ERROR_DRIVER;
            return false;
        }
        // Numbers refer to the list the caller last saw; enumerate only if there is none.
        if (devices_.empty()) devices_.refresh(true);
        const DeviceEntry* entry = devices_.find(number);
        if (!entry) {
            error = BASS_ERROR_DEVICE;
            return false;
        }
        sdlName = entry->sdlName;
        mixer = Mixer::open(sdlName.empty() ? nullptr : sdlName.c_str(), rate);
        if (!mixer) {
            error = BASS_ERROR_DEVICE;
            return false;
        }
    }
    mixer_ = std::move(mixer);
    initialised_ = true;
    initDevice_ = number;
    initSdlName_ = sdlName;
    ++generation_;
    error = BASS_OK;
    return true;
}

bool Library::deviceInfo(DWORD device, BASS_DEVICEINFO* info, int& error) {
    if (!info) {
        error = BASS_ERROR_ILLPARAM;
        return false;
    }
    std::lock_guard lock(mutex_);
    // A loop over the numbers starts at 1: enumerate there, and otherwise only when the list
    // is missing or old, so a loop over 128 numbers asks the audio system once.
    if (device == 1 || devices_.stale()) devices_.refresh(ensureSdl());
    const DeviceEntry* entry =
        device > INT32_MAX ? nullptr : devices_.find(static_cast<int>(device));
    if (!entry) {
        error = BASS_ERROR_DEVICE;
        return false;
    }
    DWORD flags = BASS_DEVICE_ENABLED;
    if (entry->systemDefault) flags |= BASS_DEVICE_DEFAULT;
    if (initialised_) {
        bool same = device <= 1 ? static_cast<int>(device) == initDevice_
                                : initDevice_ >= 2 && entry->sdlName == initSdlName_;
        if (same) flags |= BASS_DEVICE_INIT;
    }
    info->name = entry->name;
    info->driver = entry->driver;
    info->flags = flags;
    error = BASS_OK;
    return true;
}

DWORD Library::allocateHandle() {
    for (;;) {
        DWORD h = nextHandle_++;
        if (nextHandle_ == 0) nextHandle_ = 1;
        if (h != 0 && !streams_.contains(h)) return h;
    }
}

HSTREAM Library::createStream(const void* data, QWORD offset, QWORD length, int& error) {
    auto base = reinterpret_cast<std::uintptr_t>(data);
    if (!data || length == 0 || offset > UINTPTR_MAX - base ||
        length > UINTPTR_MAX - base - offset) {
        error = BASS_ERROR_ILLPARAM;
        return 0;
    }
    OutputFormat format;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) {
            error = BASS_ERROR_INIT;
            return 0;
        }
        format = mixer_->format();
        generation = generation_;
    }
    // Parsing and converter set-up run without the lock; other calls go on meanwhile.
    auto decoder = Mp3Decoder::open(reinterpret_cast<const std::uint8_t*>(base + offset),
                                    static_cast<std::size_t>(length));
    if (!decoder) {
        error = BASS_ERROR_FILEFORM;
        return 0;
    }
    std::shared_ptr<Stream> stream = Stream::create(std::move(decoder), format);
    if (!stream) {
        error = BASS_ERROR_FORMAT;
        return 0;
    }
    std::vector<std::shared_ptr<Stream>> retired;
    DWORD handle = 0;
    {
        std::lock_guard lock(mutex_);
        // A BASS_Free (and maybe a new BASS_Init) came in between: the stream belongs to an
        // output that is gone.
        if (!initialised_ || generation != generation_) {
            error = BASS_ERROR_INIT;
            return 0;
        }
        handle = allocateHandle();
        stream->handle = handle;
        streams_.emplace(handle, stream);
        mixer_->takeRetired(retired);
    }
    error = BASS_OK;
    return handle;
}

std::shared_ptr<Stream> Library::find(DWORD handle, int& error) {
    if (!initialised_) {
        error = BASS_ERROR_INIT;
        return nullptr;
    }
    auto it = streams_.find(handle);
    if (it == streams_.end()) {
        error = BASS_ERROR_HANDLE;
        return nullptr;
    }
    return it->second;
}

bool Library::play(DWORD handle, bool restart, int& error) {
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    mixer_->play(stream, restart);
    error = BASS_OK;
    return true;
}

bool Library::setVolume(DWORD handle, float volume, int& error) {
    if (std::isnan(volume)) {
        error = BASS_ERROR_ILLPARAM;
        return false;
    }
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    mixer_->setVolume(*stream, std::clamp(volume, 0.0f, 1.0f));
    error = BASS_OK;
    return true;
}

bool Library::stop(DWORD handle, int& error) {
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    mixer_->stop(*stream);
    error = BASS_OK;
    return true;
}

bool Library::freeStream(DWORD handle, int& error) {
    // Destroyed after the lock is released (declared first, so it goes last).
    std::vector<std::shared_ptr<Stream>> doomed;
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    streams_.erase(handle);
    mixer_->release(stream);
    mixer_->takeRetired(doomed);
    doomed.push_back(std::move(stream));
    error = BASS_OK;
    return true;
}

bool Library::free(int& error) {
    std::unique_ptr<Mixer> mixer;
    std::unordered_map<DWORD, std::shared_ptr<Stream>> streams;
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        error = BASS_ERROR_INIT;
        return false;
    }
    // Closing joins the audio thread, which never takes this lock: no deadlock.
    mixer_->close();
    mixer = std::move(mixer_);
    streams.swap(streams_);
    initialised_ = false;
    initSdlName_.clear();
    ++generation_;
    error = BASS_OK;
    return true;
}

bool Library::outputInfo(int& rate, int& channels, int& periodFrames) {
    std::lock_guard lock(mutex_);
    if (!initialised_) return false;
    rate = mixer_->format().rate;
    channels = mixer_->format().channels;
    periodFrames = mixer_->periodFrames();
    return true;
}

}  // namespace audiolib
