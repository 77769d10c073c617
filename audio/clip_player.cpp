#include "audio/clip_player.h"

#include <mutex>

#include "audio/bass_binding.h"

namespace audio {

namespace {

// One lock serialises play sequences (GUI thread and hotkey threads), the stop handler and
// the volume handler, so only one of them touches CurrentStream at a time.
std::mutex g_playerMutex;
std::uint32_t g_currentStream = 0;
float g_playbackVolume = 1.0f;

}  // namespace

std::uint32_t CurrentStream() {
    std::lock_guard lock(g_playerMutex);
    return g_currentStream;
}

float PlaybackVolume() {
    std::lock_guard lock(g_playerMutex);
    return g_playbackVolume;
}

void setPlaybackVolume(float volume) {
    std::lock_guard lock(g_playerMutex);
    g_playbackVolume = volume;
}

void playClip(const resources::ResourceBlob& clip) {
    std::lock_guard lock(g_playerMutex);
    bass::ChannelStop(g_currentStream);
    bass::StreamFree(g_currentStream);
    const resources::Bytes bytes = clip.content();
    // The count is widened with its sign, as the library's 64-bit length expects.
    const auto length =
        static_cast<QWORD>(static_cast<std::int64_t>(static_cast<std::int32_t>(bytes.size())));
    g_currentStream = bass::StreamCreateFile(1, bytes.data(), 0, length, 0);
    bass::ChannelPlay(g_currentStream, 1);
    bass::ChannelSetAttribute(g_currentStream, BASS_ATTRIB_VOL, g_playbackVolume);
}

void onClipButtonClicked(int button) { playClip(resources::ClipBlock(button)); }

void onStopClicked() {
    std::lock_guard lock(g_playerMutex);
    bass::ChannelStop(g_currentStream);
    bass::StreamFree(g_currentStream);
}

void onVolumeChanged(int position) {
    std::lock_guard lock(g_playerMutex);
    g_playbackVolume = static_cast<float>(position / 50.0);
    bass::ChannelSetAttribute(g_currentStream, BASS_ATTRIB_VOL, g_playbackVolume);
}

}  // namespace audio
