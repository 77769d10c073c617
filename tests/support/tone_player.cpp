/*
 * Spawns a shell pipeline in which sox makes a 600 s stereo 48 kHz sine at volume 0.3 and pacat
 * plays it into the sink. The destructor signals the whole process group and reaps the shell.
 */
#include "tests/support/tone_player.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

TonePlayer::TonePlayer(const std::string& sink, double hz) {
    const std::string script =
        "exec sox -q -n -t raw -r 48000 -e signed -b 16 -c 2 - synth 600 sine " +
        std::to_string(hz) + " vol 0.3 | pacat --raw -d " + sink +
        " --rate=48000 --channels=2 --format=s16le --latency-msec=20";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    // A group of its own, so the whole pipeline ends with it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // On failure pid_ is set back to -1, so running() reports false and the destructor does
    // nothing.
    if (posix_spawnp(&pid_, "sh", nullptr, &attr, const_cast<char**>(argv), environ) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attr);
}

TonePlayer::~TonePlayer() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace testsupport
