/*
 * Maps a user's sound file read-only into memory and unmaps it when its last shared owner lets it
 * go. It also reads a file's stated length through such a mapping.
 */
#include "audio/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/own_sounds.h"
#include "audiolib/decoder.h"

namespace audio {

std::shared_ptr<MappedFile> MappedFile::open(const std::string& path, std::size_t maxSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* map = MAP_FAILED;
    // Zero-length, oversized and non-regular files are never mapped, so map stays MAP_FAILED and
    // open returns nullptr.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= maxSize)
        map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    return std::shared_ptr<MappedFile>(new MappedFile(map, static_cast<std::size_t>(st.st_size)));
}

MappedFile::~MappedFile() { ::munmap(data_, size_); }

std::optional<double> statedSeconds(const std::string& path) {
    auto file = MappedFile::open(path, kMaxOwnSoundBytes);
    if (!file) return std::nullopt;
    auto decoder = audiolib::openDecoder(file->bytes().data(), file->bytes().size());
    if (!decoder || decoder->lengthFrames() < 0) return std::nullopt;
    // For example, 441000 frames at 44100 Hz gives 10.0 seconds.
    return static_cast<double>(decoder->lengthFrames()) / decoder->rate();
}

}  // namespace audio
