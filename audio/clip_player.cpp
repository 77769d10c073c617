/*
 * Plays one sound at a time through the BASS binding: either a built-in clip's bytes or a user's
 * file mapped into memory. Every play first stops and frees the stream before it. The stream, the
 * mapped file, the own-sound table and the volume are all guarded by mutex_, and releaseCurrent
 * expects its caller to hold that lock.
 */
#include "audio/clip_player.h"

#include "audio/mapped_file.h"
#include "audio/own_sounds.h"

namespace audio {

std::uint32_t ClipPlayer::CurrentStream() const {
    std::lock_guard lock(mutex_);
    return currentStream_;
}

float ClipPlayer::PlaybackVolume() const {
    std::lock_guard lock(mutex_);
    return playbackVolume_;
}

// The value is only stored; the playing stream keeps its volume until the next play or the next
// slider move.
void ClipPlayer::setPlaybackVolume(float volume) {
    std::lock_guard lock(mutex_);
    playbackVolume_ = volume;
}

// The stream is freed before the mapping is dropped, because a file stream reads straight from the
// mapped bytes.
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
    // The file is mapped before the lock is taken, so a failed or slow open leaves the playing
    // stream untouched.
    auto file = MappedFile::open(path, kMaxOwnSoundBytes);
    if (!file) return false;
    std::lock_guard lock(mutex_);
    releaseCurrent();
    currentFile_ = std::move(file);
    currentStream_ = library_.StreamCreateFile(1, currentFile_->bytes().data(), 0,
                                               currentFile_->bytes().size(), 0);
    // Its gain before the play, so the first samples have it.
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_GAIN, gain);
    library_.ChannelPlay(currentStream_, 1);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
    return true;
}

void ClipPlayer::onClipButtonClicked(int button) {
    OwnSound own;
    // Index 0 is unused. A button outside 1..kClipCount skips this lookup and goes to its
    // ClipBlock.
    if (button >= 1 && button < static_cast<int>(ownSounds_.size())) {
        std::lock_guard lock(mutex_);
        own = ownSounds_[static_cast<std::size_t>(button)];
    }
    // The lock is released before this call because playFile takes the same non-recursive mutex
    // itself.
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
    // For example, position 25 gives 0.5 and position 50 gives 1.0.
    playbackVolume_ = static_cast<float>(position / 50.0);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
}

}  // namespace audio
