#pragma once
// What an operation that can fail came to: success, or the error number (errno value) of what
// failed, taken where it failed. True when it succeeded.

#include <cerrno>
#include <cstring>
#include <string>

namespace base {

class [[nodiscard]] Outcome {
  public:
    static Outcome success() { return Outcome(0); }
    // A failure with `error`; 0 stands for EIO, so a failure is never taken for a success.
    static Outcome failure(int error) { return Outcome(error != 0 ? error : EIO); }
    // A failure with what errno says now: right after the call that failed.
    static Outcome fromErrno() { return failure(errno); }

    explicit operator bool() const { return error_ == 0; }
    // 0 on success.
    int error() const { return error_; }
    // The system's text for the error; empty on success.
    std::string message() const { return error_ ? std::strerror(error_) : std::string(); }

  private:
    explicit Outcome(int error) : error_(error) {}
    int error_;
};

}  // namespace base
