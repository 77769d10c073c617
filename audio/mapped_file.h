#pragma once
// A sound file of the user's, mapped read-only: nothing is read before a decoder asks for it,
// so a long sound starts as fast as a clip. The files in the folder of sounds are only ever
// written whole under a new name and renamed into place, never changed where they lie.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace audio {

class MappedFile {
  public:
    // A regular file of 1 byte to `maxSize` bytes, opened without blocking; nullptr otherwise.
    static std::shared_ptr<MappedFile> open(const std::string& path, std::size_t maxSize);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(data_), size_};
    }

  private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_;
    std::size_t size_;
};

// The length a sound file's header states, in seconds; nothing when it is no sound the library
// plays or states none.
std::optional<double> statedSeconds(const std::string& path);

}  // namespace audio
