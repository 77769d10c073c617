#include "audiolib/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace audiolib {
namespace {
constexpr int kDefaultRate = 44100;
// How long a question to the server may hold up the caller when the server is there but slow
// to answer. Without a server the answer is immediate.
constexpr std::chrono::milliseconds kAskTimeout{500};
// The virtual microphone's mixing sink runs at the rate call programs use most.
constexpr int kMicRate = 48000;
// After a server restart the microphone that was looped in is waited for this long (servers
// list their devices some time after they first answer) before the default one is taken.
constexpr std::chrono::milliseconds kMicrophoneWait{10000};
constexpr int kMicrophonePollMs = 100;
// A server that refuses the modules right after it came back is asked again a few times.
constexpr int kRestoreAttempts = 5;
constexpr int kRestoreRetryMs = 500;

// Streams are converted to the rate of the sink they play on, so the server has nothing left
// to convert; the rate asked for counts only when the sink's is not known (no server yet).
int outputRate(int requested, std::uint32_t sinkRate) {
    return sinkRate > 0 && sinkRate <= 384000 ? static_cast<int>(sinkRate) : requested;
}

// Asks the server for its sinks; false when none answered.
bool fetchSinks(Backend& backend, std::vector<SinkInfo>& sinks) {
    bool reached = backend.listSinks(sinks, kAskTimeout);
    if (reached) DeviceList::countEnumeration();
    return reached;
}
}  // namespace

class Library::MicWatch final : public Backend::ServerWatch {
  public:
    MicWatch(Library& library, std::uint64_t generation)
        : library_(library), generation_(generation) {}
    void serverReady() override { library_.requestRestore(generation_); }

  private:
    Library& library_;
    const std::uint64_t generation_;
};

Library::Library(Backend& backend) : backend_(backend) {}

Library::~Library() = default;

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
    std::unique_ptr<Output> output;
    std::string sink;
    int number = device == -1 ? 1 : device;
    if (number == 0) {
        mixer = Mixer::silent(rate);
    } else {
        // Numbers refer to the list the caller last saw; enumerate only if there is none.
        if (devices_.empty()) {
            std::vector<SinkInfo> sinks;
            bool reached = fetchSinks(backend_, sinks);
            devices_.refresh(reached, sinks);
        }
        const DeviceEntry* entry = devices_.find(number);
        if (!entry) {
            error = BASS_ERROR_DEVICE;
            return false;
        }
        sink = entry->sinkName;
        if (entry->kind == DeviceKind::VirtualMic && !openVirtualMic()) {
            error = BASS_ERROR_DEVICE;
            return false;
        }
        std::uint32_t sinkRate = 0;
        // A sink gone since it was listed cannot be chosen. Without a server nothing can be
        // checked: the output waits for one.
        if (backend_.lookUpSink(sink, sinkRate, kAskTimeout) == Backend::Answer::No &&
            entry->kind == DeviceKind::Sink) {
            error = BASS_ERROR_DEVICE;
            return false;
        }
        int outRate = outputRate(rate, sinkRate);
        mixer = Mixer::create(OutputFormat{outRate, 2}, backend_.periodFramesFor(outRate),
                              backend_.historyFramesFor(outRate));
        output = backend_.openOutput(sink, *mixer);
    }
    mixer_ = std::move(mixer);
    output_ = std::move(output);
    initialised_ = true;
    initDevice_ = number;
    initSink_ = sink;
    ++generation_;
    if (micOutput_) watchVirtualMic();
    error = BASS_OK;
    return true;
}

bool Library::deviceInfo(DWORD device, BASS_DEVICEINFO* info, int& error) {
    if (!info) {
        error = BASS_ERROR_ILLPARAM;
        return false;
    }
    // A loop over the numbers starts at 1: enumerate there, and otherwise only when the list
    // is missing or old, so a loop over 128 numbers asks the server once. The server is asked
    // without the lock held, so other calls go on meanwhile.
    bool refresh = device == 1;
    if (!refresh) {
        std::lock_guard lock(mutex_);
        refresh = devices_.stale();
    }
    std::vector<SinkInfo> sinks;
    bool reached = refresh && fetchSinks(backend_, sinks);
    std::lock_guard lock(mutex_);
    if (refresh) devices_.refresh(reached, sinks);
    const DeviceEntry* entry =
        device > INT32_MAX ? nullptr : devices_.find(static_cast<int>(device));
    if (!entry) {
        error = BASS_ERROR_DEVICE;
        return false;
    }
    DWORD flags = BASS_DEVICE_ENABLED;
    if (entry->kind == DeviceKind::Default) flags |= BASS_DEVICE_DEFAULT;
    if (initialised_) {
        bool same = device <= 1 ? static_cast<int>(device) == initDevice_
                                : initDevice_ >= 2 && entry->sinkName == initSink_;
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
    return createFromBytes(reinterpret_cast<const std::uint8_t*>(base + offset),
                           static_cast<std::size_t>(length), nullptr, error);
}

HSTREAM Library::createFileStream(const char* path, QWORD offset, QWORD length, int& error) {
    if (!path || !*path) {
        error = BASS_ERROR_ILLPARAM;
        return 0;
    }
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) {
            error = BASS_ERROR_INIT;
            return 0;
        }
    }
    // Never blocks on a FIFO or a device: anything but a regular file is refused before a read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = BASS_ERROR_FILEOPEN;
        return 0;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = BASS_ERROR_FILEOPEN;
        return 0;
    }
    const QWORD fileSize = static_cast<QWORD>(st.st_size);
    if (offset >= fileSize) {
        ::close(fd);
        error = BASS_ERROR_FILEFORM;
        return 0;
    }
    const QWORD want = length == 0 ? fileSize - offset : std::min(length, fileSize - offset);
    if (want > kMaxFileBytes) {
        ::close(fd);
        error = BASS_ERROR_MEM;
        return 0;
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(want));
    std::size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n =
            ::pread(fd, bytes->data() + got, bytes->size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cut short since it was looked at: the bytes that are there.
    bytes->resize(got);
    if (got == 0) {
        error = BASS_ERROR_FILEFORM;
        return 0;
    }
    const std::uint8_t* data = bytes->data();
    return createFromBytes(data, got, std::move(bytes), error);
}

HSTREAM Library::createFromBytes(const std::uint8_t* bytes, std::size_t size,
                                 std::shared_ptr<const void> source, int& error) {
    OutputFormat format;
    OutputFormat micFormat{0, 0};
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) {
            error = BASS_ERROR_INIT;
            return 0;
        }
        format = mixer_->format();
        if (micMixer_) micFormat = micMixer_->format();
        generation = generation_;
    }
    // Parsing and converter set-up run without the lock; other calls go on meanwhile.
    auto decoder = openDecoder(bytes, size);
    if (!decoder) {
        error = BASS_ERROR_FILEFORM;
        return 0;
    }
    std::shared_ptr<Stream> stream = Stream::create(std::move(decoder), format);
    if (!stream) {
        error = BASS_ERROR_FORMAT;
        return 0;
    }
    stream->source = source;
    // The twin for the virtual microphone reads the same bytes with a decoder of its own.
    std::shared_ptr<Stream> twin;
    if (micFormat.rate > 0) {
        auto twinDecoder = openDecoder(bytes, size);
        if (twinDecoder) twin = Stream::create(std::move(twinDecoder), micFormat);
        if (twin) twin->source = std::move(source);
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
        if (twin && micMixer_) {
            twin->handle = handle;
            twins_.emplace(handle, std::move(twin));
            micMixer_->takeRetired(retired);
        }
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
    // The server thread must not mix the new stream into the queue's far end before the output
    // writes it from the read position (its start would be lost there).
    OutputHold hold(output_.get());
    bool others = mixer_->play(stream, restart);
    // Without a server the play stays quiet; it never waits for one.
    if (output_) output_->played(!others);
    if (auto twin = twinOf(handle)) {
        bool twinOthers = micMixer_->play(twin, restart);
        micOutput_->played(!twinOthers);
    }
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
    OutputHold hold(output_.get());
    mixer_->setVolume(*stream, std::clamp(volume, 0.0f, 1.0f));
    if (output_) output_->volumeChanged(*stream);
    if (auto twin = twinOf(handle)) {
        micMixer_->setVolume(*twin, std::clamp(volume, 0.0f, 1.0f));
        micOutput_->volumeChanged(*twin);
    }
    error = BASS_OK;
    return true;
}

bool Library::setGain(DWORD handle, float gain, int& error) {
    if (std::isnan(gain)) {
        error = BASS_ERROR_ILLPARAM;
        return false;
    }
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    const float applied = std::clamp(gain, 0.0f, kMaxGain);
    stream->setBoost(applied);
    if (auto twin = twinOf(handle)) twin->setBoost(applied);
    error = BASS_OK;
    return true;
}

bool Library::stop(DWORD handle, int& error) {
    std::lock_guard lock(mutex_);
    auto stream = find(handle, error);
    if (!stream) return false;
    // The fade is written from the read position, not rendered at the queue's far end first.
    OutputHold hold(output_.get());
    bool others = mixer_->stop(*stream);
    if (output_ && !others) output_->stopped();
    if (auto twin = twinOf(handle))
        if (!micMixer_->stop(*twin)) micOutput_->stopped();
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
    if (auto twin = twinOf(handle)) {
        twins_.erase(handle);
        micMixer_->release(twin);
        micMixer_->takeRetired(doomed);
        doomed.push_back(std::move(twin));
    }
    error = BASS_OK;
    return true;
}

bool Library::free(int& error) {
    // Destroyed after the lock is released, the output before the mixer it feeds from.
    std::unordered_map<DWORD, std::shared_ptr<Stream>> streams, twins;
    std::unique_ptr<Mixer> mixer, micMixer;
    std::unique_ptr<Output> output, micOutput;
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        error = BASS_ERROR_INIT;
        return false;
    }
    // Closing takes the output's lock, and the backend's threads never take this one.
    if (output_) output_->close();
    output = std::move(output_);
    mixer = std::move(mixer_);
    streams.swap(streams_);
    twins.swap(twins_);
    closeVirtualMic(micOutput, micMixer);
    initialised_ = false;
    initSink_.clear();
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

std::shared_ptr<Stream> Library::twinOf(DWORD handle) {
    if (!micMixer_) return nullptr;
    auto it = twins_.find(handle);
    return it == twins_.end() ? nullptr : it->second;
}

bool Library::openVirtualMic() {
    VirtualMicModules made;
    if (!backend_.createVirtualMic(made, kMicRate, &micSource_, kAskTimeout)) return false;
    micModules_ = made;
    micMixer_ = Mixer::create(OutputFormat{kMicRate, 2}, backend_.periodFramesFor(kMicRate),
                              backend_.historyFramesFor(kMicRate));
    micOutput_ = backend_.openVirtualMicOutput(*micMixer_);
    return true;
}

void Library::closeVirtualMic(std::unique_ptr<Output>& output, std::unique_ptr<Mixer>& mixer) {
    if (!micOutput_) return;
    micGeneration_ = 0;
    if (micWatch_) {
        backend_.unwatchServer(micWatch_.get());
        micWatch_.reset();
    }
    micSource_.clear();
    micOutput_->close();
    output = std::move(micOutput_);
    mixer = std::move(micMixer_);
    const VirtualMicModules made = micModules_;
    micModules_ = VirtualMicModules{};
    backend_.removeVirtualMic(made, kAskTimeout);
}

void Library::watchVirtualMic() {
    micGeneration_ = generation_;
    micWatch_ = std::make_unique<MicWatch>(*this, generation_);
    backend_.watchServer(micWatch_.get());
    if (!restorerStarted_) {
        restorerStarted_ = true;
        // Lives as long as the process, like the library itself.
        std::thread([this] { restoreLoop(); }).detach();
    }
}

void Library::requestRestore(std::uint64_t generation) {
    std::lock_guard lock(restoreMutex_);
    restoreGeneration_ = generation;
    restoreWake_.notify_all();
}

void Library::restoreLoop() {
    for (;;) {
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(restoreMutex_);
            restoreWake_.wait(lock, [&] { return restoreGeneration_ != 0; });
            generation = std::exchange(restoreGeneration_, 0);
        }
        restoreVirtualMic(generation);
    }
}

bool Library::restoreSuperseded(int ms) {
    std::unique_lock lock(restoreMutex_);
    return restoreWake_.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return restoreGeneration_ != 0; });
}

void Library::restoreVirtualMic(std::uint64_t generation) {
    std::string microphone;
    // The clips first: the sink and the source, with whatever a broken connection to a server
    // that stayed up may have left. A server just started may refuse for a moment.
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard lock(mutex_);
            if (generation != micGeneration_ || !micOutput_) return;
            VirtualMicModules made;
            bool voiceDone = false;  // none wanted, or looped in already
            const Backend::Reply reply =
                backend_.remakeVirtualMic(made, kMicRate, micSource_, voiceDone, kAskTimeout);
            // Gone again: the next connection tries again.
            if (reply == Backend::Reply::NoServer) return;
            if (reply == Backend::Reply::Done) {
                micModules_ = made;
                micOutput_->chosenSinkMade();
                if (voiceDone) return;
                microphone = micSource_;
                break;
            }
        }
        if (attempt == kRestoreAttempts - 1 || restoreSuperseded(kRestoreRetryMs)) return;
    }
    // Otherwise the microphone looped in before is waited for: servers list their devices some
    // time after they first answer.
    const auto deadline = std::chrono::steady_clock::now() + kMicrophoneWait;
    for (bool last = false; !last;) {
        last = std::chrono::steady_clock::now() >= deadline;
        {
            std::lock_guard lock(mutex_);
            if (generation != micGeneration_ || !micOutput_) return;
            // Once the wait is over, the server's microphone of now if that one is still missing.
            const Backend::Reply reply =
                backend_.addVirtualMicVoice(micModules_, microphone, last, kAskTimeout);
            if (reply == Backend::Reply::Done) micSource_ = microphone;
            if (reply != Backend::Reply::Refused) return;
        }
        if (restoreSuperseded(kMicrophonePollMs)) return;
    }
}

}  // namespace audiolib
