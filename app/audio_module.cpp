#include "app/audio_module.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace app {

void writeAudioModule(const std::string& path, resources::Bytes image) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // Another start may win the race to write it: then its file is kept.
        base::writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
            {.replace = false});
    }
    // The file is hidden by its leading dot and is never write-protected: its mode becomes
    // plain 0644. Only a regular file is touched: a directory of that name keeps its own mode.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(path.c_str(), 0644);
}

}  // namespace app
