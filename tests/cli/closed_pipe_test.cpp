// `karv list | head -c0`: a reader that closed its end of the pipe must not kill the program;
// its output is lost and the exit status is the command's own.

#ifndef _WIN32

#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace karv {
namespace {

// Runs karv with standard output on a pipe whose reading end is already closed; the exit
// status, or 128 + the signal that ended it.
int run_into_closed_pipe(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    ::close(fds[0]);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(KARV_EXE)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KARV_EXE, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(ClosedPipe, OutputIntoAClosedPipeKeepsTheCommandsOwnStatus) {
    test::FakeHost host;
    EXPECT_EQ(run_into_closed_pipe({"--help"}), 0);
    EXPECT_EQ(run_into_closed_pipe({"-V"}), 0);
    EXPECT_EQ(run_into_closed_pipe({"list"}), 0);
    EXPECT_EQ(run_into_closed_pipe({"info", "ghost"}), 0);
    EXPECT_EQ(run_into_closed_pipe({"stop", "ghost"}), 1);
}

} // namespace
} // namespace karv

#endif
