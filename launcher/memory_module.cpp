#include "launcher/memory_module.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace launcher {

std::string moduleInMemory(const char* name, std::span<const std::uint8_t> image) {
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return {};
    // One allocation up front rather than growing the file page by page.
    if (ftruncate(fd, off_t(image.size())) != 0) {
        close(fd);
        return {};
    }
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = pwrite(fd, image.data() + done, image.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return {};
        }
        done += std::size_t(n);
    }
    // The loader maps the file as it stands; nothing may change it from here on.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

}  // namespace launcher
