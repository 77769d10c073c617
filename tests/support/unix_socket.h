#pragma once
// A client end of a local (Unix domain) stream socket, for talking to the running program.

#include <string>

namespace testsupport {

// A connected descriptor (close-on-exec), or -1 when nothing listens at `path`.
int connectUnixSocket(const std::string& path);

}  // namespace testsupport
