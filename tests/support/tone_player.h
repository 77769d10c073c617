#pragma once
// Plays a steady sine into a sink for as long as the object lives (sox into pacat), standing in
// for a voice on a microphone or any other steady sound.

#include <sys/types.h>

#include <string>

namespace testsupport {

class TonePlayer {
  public:
    TonePlayer(const std::string& sink, double hz);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
