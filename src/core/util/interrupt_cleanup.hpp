#pragma once
// What an interrupted program must not leave behind. Once a RemoveOnInterrupt has been made,
// Ctrl+C ends
// the program with status 130 after it has ended the children the runner is waiting for (a
// hidden child gets no Ctrl+C of its own on Windows and would go on writing) and removed the
// path of every living RemoveOnInterrupt (a temporary tarball, a partial backup).

#include <cstdint>
#include <filesystem>
#include <functional>

namespace karv {

inline constexpr int interrupted_exit_status = 130;

// While alive, an interrupt removes the file or folder (with everything in it).
class RemoveOnInterrupt {
  public:
    explicit RemoveOnInterrupt(std::filesystem::path path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

  private:
    std::uint64_t id_;
};

// While alive, an interrupt calls `end` (which ends a child) before any path is removed.
class EndOnInterrupt {
  public:
    explicit EndOnInterrupt(std::function<void()> end);
    ~EndOnInterrupt();
    EndOnInterrupt(const EndOnInterrupt&) = delete;
    EndOnInterrupt& operator=(const EndOnInterrupt&) = delete;

  private:
    std::uint64_t id_;
};

} // namespace karv
