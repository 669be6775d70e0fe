#pragma once
// Child processes: program lookup, launching with a chosen environment and standard streams,
// waiting, testing, terminating, and the read ends of the children's output pipes.
//
// Pipe ends are never inheritable by accident: a child started at the same moment from another
// thread must not hold our pipes open (it would keep a captured run waiting for end of file).
//
// Exit codes are the 32 bits Windows reports, read as a signed number. The posix stand-in has
// only the low 8 bits of a child's exit status; they are read as a signed 8-bit number, so a
// tool that exits with -1 reads -1 on both hosts. A posix child ended by signal N reads as -N.

#include "core/error.hpp"
#include "core/platform/environment.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv::platform {

// The read end of an anonymous pipe; closed when destroyed.
class PipeReader {
  public:
    PipeReader() = default;
    explicit PipeReader(std::intptr_t native) : native_(native) {}
    PipeReader(PipeReader&& other) noexcept : native_(std::exchange(other.native_, invalid)) {}
    PipeReader& operator=(PipeReader&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, invalid);
        }
        return *this;
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { close(); }

    bool valid() const { return native_ != invalid; }
    // Reads up to `size` bytes; 0 means end of file (the writer closed its end).
    Result<std::size_t> read(char* buffer, std::size_t size);
    void close();

  private:
    static constexpr std::intptr_t invalid = -1;
    std::intptr_t native_ = invalid;
};

enum class StdioMode {
    Null,    // all three standard streams are the null device
    Pipes,   // input the null device; output and error each an anonymous pipe
    Inherit, // the program's own standard streams (the child shares the console)
};

struct LaunchRequest {
    std::vector<std::string> argv; // the program first, exactly as the caller gave it
    // The child's whole environment; none means it inherits the current environment.
    std::optional<EnvList> env;
    StdioMode stdio = StdioMode::Null;
    // No console window for a console program (CREATE_NO_WINDOW on Windows).
    bool hidden = true;
    // The child's current folder; none means this process's.
    std::optional<std::filesystem::path> directory;
};

// Why a child could not be started.
struct StartFailure {
    bool not_found = false; // the program exists nowhere the lookup searched
    int code = 0;           // the operating-system error code
    std::string text;       // the operating system's wording of it
};

class ChildProcess {
  public:
    struct Impl;
    explicit ChildProcess(std::unique_ptr<Impl> impl);
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    // Closes the process handles. The child is not waited for and goes on running.
    ~ChildProcess();

    // Waits without limit and gives the exit code.
    Result<std::int32_t> wait();
    // Tests without waiting: the exit code once the child has ended, none while it runs.
    Result<std::optional<std::int32_t>> try_wait();
    // Waits until the child ends or `limit` has passed, whichever comes first, and wakes as
    // soon as the child ends: the exit code once it has, none while it still runs.
    Result<std::optional<std::int32_t>> wait_for(std::chrono::milliseconds limit);
    // Ends the child at once; failures are ignored.
    void terminate();

    // The read ends of standard output and standard error (StdioMode::Pipes only; once each).
    PipeReader take_stdout();
    PipeReader take_stderr();

  private:
    std::unique_ptr<Impl> impl_;
};

struct LaunchResult {
    std::optional<ChildProcess> child;
    StartFailure failure; // meaningful when there is no child
};

LaunchResult launch(const LaunchRequest& request);

// Where a program would be started from. A bare name gets ".exe" when it has no extension. One
// of Windows' own programs (cmd.exe, wsl.exe, netsh.exe, diskpart.exe, schtasks.exe, chcp.com,
// powershell.exe, explorer.exe; see lookup::system_program) comes only from where Windows keeps
// it, as Windows names that folder when asked. Any other program comes from the absolute
// folders of PATH, in order: those of `env` (when given) first, then those of the current
// environment; an entry between double quotes is read without them, and an empty or relative
// entry is skipped. Never from the running executable's folder nor the current folder: a
// program of the same name saved there (where a browser saves every download) would run in
// place of the one the user installed. A name with a folder is used as given, with ".exe"
// appended when it lacks that extension and the file with it exists. None when a bare name is
// found nowhere.
std::optional<std::filesystem::path> find_program(std::string_view program,
                                                  const std::optional<EnvList>& env);

} // namespace karv::platform
