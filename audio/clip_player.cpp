#include "audio/clip_player.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/own_sounds.h"

namespace audio {

// A sound file's bytes, mapped read-only while its stream plays: nothing is read before the
// decoder asks for it, so a long sound starts as fast as a clip. The files in the folder of
// sounds are only ever written whole under a new name and renamed, never changed in place.
class ClipPlayer::MappedFile {
  public:
    static std::shared_ptr<MappedFile> open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return nullptr;
        struct stat st {};
        void* map = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxOwnSoundBytes)
            map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd,
                         0);
        ::close(fd);
        if (map == MAP_FAILED) return nullptr;
        return std::shared_ptr<MappedFile>(
            new MappedFile(map, static_cast<std::size_t>(st.st_size)));
    }
    ~MappedFile() { ::munmap(data_, size_); }
    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_;
    std::size_t size_;
};

std::uint32_t ClipPlayer::CurrentStream() const {
    std::lock_guard lock(mutex_);
    return currentStream_;
}

float ClipPlayer::PlaybackVolume() const {
    std::lock_guard lock(mutex_);
    return playbackVolume_;
}

void ClipPlayer::setPlaybackVolume(float volume) {
    std::lock_guard lock(mutex_);
    playbackVolume_ = volume;
}

void ClipPlayer::releaseCurrent() {
    library_.ChannelStop(currentStream_);
    library_.StreamFree(currentStream_);
    currentFile_.reset();
}

void ClipPlayer::playClip(const resources::ResourceBlob& clip) {
    std::lock_guard lock(mutex_);
    releaseCurrent();
    const resources::Bytes bytes = clip.content();
    // The count is widened with its sign, as the library's 64-bit length expects.
    const auto length =
        static_cast<QWORD>(static_cast<std::int64_t>(static_cast<std::int32_t>(bytes.size())));
    currentStream_ = library_.StreamCreateFile(1, bytes.data(), 0, length, 0);
    library_.ChannelPlay(currentStream_, 1);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
}

bool ClipPlayer::playFile(const std::string& path, float gain) {
    auto file = MappedFile::open(path);
    if (!file) return false;
    std::lock_guard lock(mutex_);
    releaseCurrent();
    currentFile_ = std::move(file);
    currentStream_ = library_.StreamCreateFile(1, currentFile_->data(), 0, currentFile_->size(), 0);
    // Its gain before the play, so the first samples have it.
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_GAIN, gain);
    library_.ChannelPlay(currentStream_, 1);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
    return true;
}

void ClipPlayer::onClipButtonClicked(int button) {
    OwnSound own;
    if (button >= 1 && button < static_cast<int>(ownSounds_.size())) {
        std::lock_guard lock(mutex_);
        own = ownSounds_[static_cast<std::size_t>(button)];
    }
    if (!own.path.empty() && playFile(own.path, own.gain)) return;
    playClip(resources::ClipBlock(button));
}

void ClipPlayer::setOwnSound(int button, std::string path, float gain) {
    if (button < 1 || button >= static_cast<int>(ownSounds_.size())) return;
    std::lock_guard lock(mutex_);
    ownSounds_[static_cast<std::size_t>(button)] = {std::move(path), gain};
}

void ClipPlayer::onStopClicked() {
    std::lock_guard lock(mutex_);
    releaseCurrent();
}

void ClipPlayer::onVolumeChanged(int position) {
    std::lock_guard lock(mutex_);
    playbackVolume_ = static_cast<float>(position / 50.0);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
}

}  // namespace audio
