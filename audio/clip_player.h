#pragma once
// One clip at a time: the play sequence, the stop handler and the volume handler over
// CurrentStream and PlaybackVolume. All three are serialised by one lock, so a play from a
// hotkey thread never interleaves with one on the GUI thread.

#include <cstdint>
#include <mutex>

#include "audio/bass_binding.h"
#include "resources/store.h"

namespace audio {

class ClipPlayer {
  public:
    explicit ClipPlayer(bass::Binding& library) : library_(library) {}
    ClipPlayer(const ClipPlayer&) = delete;
    ClipPlayer& operator=(const ClipPlayer&) = delete;

    // Handle of the stream made by the last play sequence; 0 at start, never reset.
    std::uint32_t CurrentStream() const;
    // 1.0 at start; afterwards the slider position divided by 50.
    float PlaybackVolume() const;
    void setPlaybackVolume(float volume);

    // Stop and free CurrentStream, create a stream from the clip's bytes, play it from the
    // start, apply PlaybackVolume.
    void playClip(const resources::ResourceBlob& clip);
    // The click handler of clip button 按钮<button>: plays its ClipBlock (also run by its
    // hotkey, on the hotkey's thread).
    void onClipButtonClicked(int button);
    // Stop button 超级按钮1.
    void onStopClicked();
    // Position-changed handler of 滑块条1 (position 1..50).
    void onVolumeChanged(int position);

  private:
    bass::Binding& library_;
    mutable std::mutex mutex_;
    std::uint32_t currentStream_ = 0;
    float playbackVolume_ = 1.0f;
};

}  // namespace audio
