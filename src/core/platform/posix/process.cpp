// The posix stand-in for Windows child processes: posix_spawn with file actions, pipes created
// close-on-exec (only the dup2 copies in the child survive exec), waitpid and kill. A child's
// end is awaited through a process descriptor (pidfd), which poll reports readable the moment
// the child ends, as Windows signals a process handle.

#include "core/platform/process.hpp"

#include "core/platform/os_error.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace karv::platform {

// ---- PipeReader -------------------------------------------------------------------------

void PipeReader::close() {
    if (valid())
        ::close(static_cast<int>(native_));
    native_ = invalid;
}

Result<std::size_t> PipeReader::read(char* buffer, std::size_t size) {
    if (!valid())
        return std::size_t{0};
    for (;;) {
        ssize_t n = ::read(static_cast<int>(native_), buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return io_error(errno);
    }
}

// ---- ChildProcess -----------------------------------------------------------------------

namespace {

std::int32_t exit_code_of(int status) {
    if (WIFEXITED(status))
        return static_cast<std::int8_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1;
}

// A descriptor that becomes readable when the child ends; -1 where the kernel has none (before
// Linux 5.3, or a sandbox that refuses the call), and the wait then tests in short steps.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0); // always close-on-exec
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

struct ChildProcess::Impl {
    pid_t pid = -1;
    int pidfd = -1;
    bool reaped = false;
    std::int32_t code = 0;
    PipeReader out;
    PipeReader err;

    ~Impl() {
        if (pidfd >= 0)
            ::close(pidfd);
        if (reaped || pid <= 0)
            return;
        // Nobody will wait for this child any more; reap it when it ends so that it does not
        // stay behind as a zombie.
        try {
            std::thread([pid = pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

Result<std::int32_t> ChildProcess::wait() {
    if (impl_->reaped)
        return impl_->code;
    int status = 0;
    for (;;) {
        if (::waitpid(impl_->pid, &status, 0) == impl_->pid)
            break;
        if (errno != EINTR)
            return io_error(errno);
    }
    impl_->reaped = true;
    impl_->code = exit_code_of(status);
    return impl_->code;
}

Result<std::optional<std::int32_t>> ChildProcess::try_wait() {
    if (impl_->reaped)
        return std::optional<std::int32_t>(impl_->code);
    int status = 0;
    for (;;) {
        pid_t got = ::waitpid(impl_->pid, &status, WNOHANG);
        if (got == 0)
            return std::optional<std::int32_t>();
        if (got == impl_->pid)
            break;
        if (errno != EINTR)
            return io_error(errno);
    }
    impl_->reaped = true;
    impl_->code = exit_code_of(status);
    return std::optional<std::int32_t>(impl_->code);
}

Result<std::optional<std::int32_t>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    // Only without a pidfd: test, sleep a step, test again; the steps grow from 1 ms so that a
    // quick child is seen at once and a slow one costs few wake-ups.
    auto step = std::chrono::milliseconds(1);
    constexpr auto longest_step = std::chrono::milliseconds(25);
    for (;;) {
        auto ended = try_wait();
        if (!ended || *ended)
            return ended;
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return ended;
        if (impl_->pidfd >= 0) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            pollfd ready{impl_->pidfd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX))) < 0 &&
                errno != EINTR)
                return io_error(errno);
        } else {
            std::this_thread::sleep_for(std::min<Clock::duration>(left, step));
            step = std::min(step * 2, longest_step);
        }
    }
}

void ChildProcess::terminate() {
    if (!impl_->reaped && impl_->pid > 0)
        ::kill(impl_->pid, SIGKILL);
}

PipeReader ChildProcess::take_stdout() {
    return std::move(impl_->out);
}

PipeReader ChildProcess::take_stderr() {
    return std::move(impl_->err);
}

// ---- launch -----------------------------------------------------------------------------

namespace {

StartFailure failure_of(int code, bool not_found = false) {
    return StartFailure{not_found, code, os_error_text(code)};
}

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int release() {
        int value = fd;
        fd = -1;
        return value;
    }
};

// Both ends close-on-exec: no other child, whoever starts it, inherits them.
int make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    read_end.fd = fds[0];
    write_end.fd = fds[1];
    return 0;
}

class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

LaunchResult launch(const LaunchRequest& request) {
    LaunchResult result;
    if (request.argv.empty()) {
        result.failure = failure_of(EINVAL);
        return result;
    }
    auto program = find_program(request.argv.front(), request.env);
    if (!program) {
        result.failure = failure_of(ENOENT, true);
        return result;
    }

    SpawnSetup setup;
    Fd out_read, out_write, err_read, err_write;
    switch (request.stdio) {
    case StdioMode::Null:
        ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(setup.actions(), 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(setup.actions(), 2, "/dev/null", O_WRONLY, 0);
        break;
    case StdioMode::Pipes:
        if (int code = make_pipe(out_read, out_write)) {
            result.failure = failure_of(code);
            return result;
        }
        if (int code = make_pipe(err_read, err_write)) {
            result.failure = failure_of(code);
            return result;
        }
        ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(setup.actions(), out_write.fd, 1);
        ::posix_spawn_file_actions_adddup2(setup.actions(), err_write.fd, 2);
        break;
    case StdioMode::Inherit:
        break;
    }
    if (request.directory)
        ::posix_spawn_file_actions_addchdir_np(setup.actions(), request.directory->c_str());

    // The child starts with default signal handling and no blocked signals, whatever this
    // process ignores (SIGPIPE) or blocks.
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // A hidden child has no terminal of its own, as a Windows child without a console window.
    if (request.hidden)
        flags |= POSIX_SPAWN_SETSID;
    ::posix_spawnattr_setsigdefault(setup.attr(), &defaults);
    ::posix_spawnattr_setsigmask(setup.attr(), &empty);
    ::posix_spawnattr_setflags(setup.attr(), flags);

    std::vector<std::string> argv_texts(request.argv.begin(), request.argv.end());
    auto argv = pointers(argv_texts);
    std::vector<std::string> env_texts;
    std::vector<char*> envp;
    if (request.env) {
        for (const auto& [name, value] : *request.env)
            env_texts.push_back(name + "=" + value);
        envp = pointers(env_texts);
    }

    pid_t pid = -1;
    std::string path = program->string();
    int code = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attr(), argv.data(),
                             request.env ? envp.data() : environ);
    if (code != 0) {
        result.failure = failure_of(code, code == ENOENT);
        return result;
    }

    auto impl = std::make_unique<ChildProcess::Impl>();
    impl->pid = pid;
    impl->pidfd = open_pidfd(pid);
    if (request.stdio == StdioMode::Pipes) {
        impl->out = PipeReader(out_read.release());
        impl->err = PipeReader(err_read.release());
    }
    result.child.emplace(std::move(impl));
    return result;
}

} // namespace karv::platform
