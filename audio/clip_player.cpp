#include "audio/clip_player.h"

namespace audio {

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

void ClipPlayer::playClip(const resources::ResourceBlob& clip) {
    std::lock_guard lock(mutex_);
    library_.ChannelStop(currentStream_);
    library_.StreamFree(currentStream_);
    const resources::Bytes bytes = clip.content();
    // The count is widened with its sign, as the library's 64-bit length expects.
    const auto length =
        static_cast<QWORD>(static_cast<std::int64_t>(static_cast<std::int32_t>(bytes.size())));
    currentStream_ = library_.StreamCreateFile(1, bytes.data(), 0, length, 0);
    library_.ChannelPlay(currentStream_, 1);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
}

void ClipPlayer::onClipButtonClicked(int button) { playClip(resources::ClipBlock(button)); }

void ClipPlayer::onStopClicked() {
    std::lock_guard lock(mutex_);
    library_.ChannelStop(currentStream_);
    library_.StreamFree(currentStream_);
}

void ClipPlayer::onVolumeChanged(int position) {
    std::lock_guard lock(mutex_);
    playbackVolume_ = static_cast<float>(position / 50.0);
    library_.ChannelSetAttribute(currentStream_, BASS_ATTRIB_VOL, playbackVolume_);
}

}  // namespace audio
