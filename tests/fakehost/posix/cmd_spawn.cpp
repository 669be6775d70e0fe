#include "fakehost/cmd_spawn.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fake::cmd {
namespace {

int open_file(const OpenFile& file) {
    std::string path = file.path.empty() ? "/dev/null" : file.path.string();
    int flags = O_CLOEXEC;
    switch (file.mode) {
    case OpenFile::Mode::Read:
        flags |= O_RDONLY;
        break;
    case OpenFile::Mode::Truncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case OpenFile::Mode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    return ::open(path.c_str(), flags, 0644);
}

} // namespace

std::optional<int> run_program(const Launch& launch, std::string& error) {
    std::vector<int> fds;
    auto close_all = [&] {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    };
    for (const auto& file : launch.files) {
        int fd = open_file(file);
        if (fd < 0) {
            error = std::strerror(errno);
            close_all();
            return std::nullopt;
        }
        fds.push_back(fd);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int handle = 0; handle < 3; ++handle)
        posix_spawn_file_actions_adddup2(&actions, fds[launch.handle_file[handle]], handle);

    std::vector<std::string> argv_text{launch.program.string()};
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (const auto& [name, value] : launch.env)
        env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc =
        posix_spawn(&pid, argv_text.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close_all();
    if (rc != 0) {
        error = std::strerror(rc);
        return std::nullopt;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return static_cast<signed char>(WEXITSTATUS(status));
    return -WTERMSIG(status);
}

char path_list_separator() {
    return ':';
}

} // namespace fake::cmd
