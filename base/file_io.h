#pragma once
// Reading a file whole and replacing one atomically: the one place the program does file I/O.

#include <sys/stat.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace base {

enum class ReadResult { Ok, Missing, Failed, TooLarge };

// The whole of the regular file at `path` into `text`. Anything but a regular file (a
// directory, a FIFO, a device) fails without blocking; so does running out of memory. A file
// larger than `maxSize` bytes is not read (TooLarge): its size is looked at first, and no more
// than `maxSize` bytes are ever read.
ReadResult readWholeFile(const std::string& path, std::string& text,
                         std::size_t maxSize = std::numeric_limits<std::size_t>::max());

// What a write to `path` should replace so that a symbolic link there stays a link: the file
// the link finally points to (a relative link is taken from the link's own folder), or `path`
// itself when it is no link. That file need not exist. Empty when the links go round in a
// circle or more than 40 deep.
std::string linkTarget(const std::string& path);

struct WriteOptions {
    // Replace what is at `path`; false: write only where nothing is (not even a dangling link
    // or a directory), and fail otherwise.
    bool replace = true;
    // The mode and owner to give the new file (those of the file it replaces); nullptr: 0644.
    const struct stat* keepFrom = nullptr;
};

// Writes `content` to a temporary file in the directory of `path`, flushes it to disk, then
// moves it to `path` in one step and flushes the directory. Until that step `path` is
// untouched, so a failure at any point (a full disk) never leaves a cut-short file behind.
Outcome writeFileAtomically(const std::string& path, std::string_view content,
                            const WriteOptions& options = {});

}  // namespace base
