#pragma once
// One clip at a time: the play sequence, the stop handler and the volume handler over
// CurrentStream and PlaybackVolume. All three are serialised by one lock, so a play from a
// hotkey thread never interleaves with one on the GUI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/bass_binding.h"
#include "resources/clip_bank.h"
#include "resources/store.h"

namespace audio {

class MappedFile;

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
    // The play sequence for a sound file of the user's: its bytes mapped from the file (never
    // held decoded), its own gain (a factor) applied ahead of PlaybackVolume. False, with
    // nothing done, when the file cannot be mapped.
    bool playFile(const std::string& path, float gain);
    // The click handler of clip button 按钮<button>: plays the user's own sound given to it, or
    // else (no own sound, or its file gone) its ClipBlock. Also run by its hotkey, on the
    // hotkey's thread.
    void onClipButtonClicked(int button);
    // Gives button `button` an own sound (the file's path and its gain factor); an empty path
    // gives it back its ClipBlock. Any thread.
    void setOwnSound(int button, std::string path, float gain);
    // Stop button 超级按钮1.
    void onStopClicked();
    // Position-changed handler of 滑块条1 (position 1..50).
    void onVolumeChanged(int position);

  private:
    struct OwnSound {
        std::string path;
        float gain = 1.0f;
    };
    // Stop and free CurrentStream and the file it played (lock held).
    void releaseCurrent();

    bass::Binding& library_;
    std::array<OwnSound, resources::clip_bank::kClipCount + 1> ownSounds_{};  // by button
    std::shared_ptr<MappedFile> currentFile_;
    mutable std::mutex mutex_;
    std::uint32_t currentStream_ = 0;
    float playbackVolume_ = 1.0f;
};

}  // namespace audio
