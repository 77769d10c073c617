#pragma once

namespace launcher {

// The part of a start that needs no toolkit and no display: where the files live, the command
// line (--help, --version, a refused line) and the remote commands, sent to the running copy.
// The process's exit status, or -1 when the window is to start.
int answerWithoutWindow(int argc, char** argv);

}  // namespace launcher
