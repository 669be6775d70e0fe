#include "core/process/runner.hpp"

#include "core/process/decode.hpp"
#include "core/util/interrupt_cleanup.hpp"

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <thread>

namespace karv {

namespace {

using platform::ChildProcess;
using platform::StartFailure;
using platform::StdioMode;

constexpr auto poll_interval = std::chrono::milliseconds(25);

Error start_error(const std::string& program, const StartFailure& failure) {
    if (failure.not_found)
        return Error::process(fmt::format("{} not found", program));
    return Error::process(fmt::format("{}: {}", program, failure.text));
}

// A reader runs on a thread of its own that nobody has to join: after a time-out or a failed
// wait it is left to end when the child's end of its pipe closes.
Result<std::future<std::string>> start_reader(platform::PipeReader pipe) {
    std::promise<std::string> promise;
    auto bytes = promise.get_future();
    try {
        std::thread([pipe = std::move(pipe), promise = std::move(promise)]() mutable {
            try {
                promise.set_value(read_pipe_to_end(std::move(pipe)));
            } catch (...) {
                try {
                    promise.set_exception(std::current_exception());
                } catch (...) {
                }
            }
        }).detach();
    } catch (const std::exception& e) {
        return Error::process(
            fmt::format("cannot start a thread to read the output: {}", e.what()));
    }
    return bytes;
}

// The bytes of a reader; one that ended abnormally read nothing.
std::string join_reader(std::future<std::string>& reader) {
    try {
        return reader.get();
    } catch (...) {
        return {};
    }
}

std::string seconds_text(std::chrono::milliseconds timeout) {
    return fmt::format("{:.0f}", std::chrono::duration<double>(timeout).count());
}

// Waits until the deadline; a child still running then is terminated and the error is
// `timed_out`.
Result<std::int32_t> wait_with_timeout(ChildProcess& child, std::chrono::milliseconds timeout,
                                       const std::string& timed_out) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto ended = child.try_wait();
        if (!ended)
            return std::move(ended).error();
        if (*ended)
            return **ended;
        if (std::chrono::steady_clock::now() >= deadline) {
            child.terminate();
            (void)child.wait();
            return Error::process(timed_out);
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

EnvList merged_environment(EnvList base, const EnvList& overrides) {
    for (const auto& [name, value] : overrides) {
        std::erase_if(base, [&](const auto& pair) {
            if (pair.first.size() != name.size())
                return false;
            for (std::size_t i = 0; i < name.size(); ++i) {
                auto a = static_cast<unsigned char>(pair.first[i]);
                auto b = static_cast<unsigned char>(name[i]);
                if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
                    return false;
            }
            return true;
        });
    }
    for (const auto& pair : overrides)
        base.push_back(pair);
    return base;
}

} // namespace

Result<platform::LaunchRequest> build_command(const Args& args, const std::optional<EnvList>& env) {
    if (args.empty())
        return Error::process("no program to run");
    platform::LaunchRequest request;
    request.argv = args;
    request.env = env;
    request.hidden = true;
    return request;
}

Result<platform::LaunchRequest> build_command_args(const Args& args) {
    return build_command(args, std::nullopt);
}

std::string read_pipe_to_end(std::optional<platform::PipeReader> pipe) {
    std::string bytes;
    if (!pipe)
        return bytes;
    char buffer[65536];
    for (;;) {
        auto n = pipe->read(buffer, sizeof buffer);
        if (!n || *n == 0)
            break;
        bytes.append(buffer, *n);
    }
    pipe->close();
    return bytes;
}

Status spawn_detached(const Args& args) {
    auto command = build_command_args(args);
    if (!command)
        return std::move(command).error();
    command->stdio = StdioMode::Null;
    auto launched = platform::launch(*command);
    if (!launched.child)
        return start_error(args.front(), launched.failure);
    return success();
}

Status spawn_detached_args(const Args& args) {
    return spawn_detached(args);
}

namespace {

Result<RunOutput> run_captured_until(const Args& args, const std::optional<EnvList>& env,
                                     std::optional<std::chrono::milliseconds> timeout,
                                     const std::string& timed_out) {
    std::string program = args.empty() ? std::string() : args.front();
    auto command = build_command(args, env);
    if (!command)
        return std::move(command).error();
    command->stdio = StdioMode::Pipes;

    auto launched = platform::launch(*command);
    if (!launched.child)
        return start_error(program, launched.failure);
    ChildProcess& child = *launched.child;

    auto out_reader = start_reader(child.take_stdout());
    auto err_reader = out_reader ? start_reader(child.take_stderr())
                                 : Result<std::future<std::string>>(out_reader.error());
    if (!out_reader || !err_reader) {
        child.terminate();
        (void)child.wait();
        return out_reader ? std::move(err_reader).error() : std::move(out_reader).error();
    }

    // An interrupt of the program ends this child too: hidden, it would get no Ctrl+C itself.
    EndOnInterrupt end_on_interrupt([&child] { child.terminate(); });
    auto code = timeout ? wait_with_timeout(child, *timeout, timed_out) : child.wait();
    if (!code)
        return std::move(code).error();

    RunOutput output;
    output.stdout_text = decode(join_reader(*out_reader));
    output.stderr_text = decode(join_reader(*err_reader));
    output.exit_code = *code;
    return output;
}

} // namespace

Result<RunOutput> run_captured(const Args& args, const std::optional<EnvList>& env,
                               std::optional<std::chrono::milliseconds> timeout) {
    std::string program = args.empty() ? std::string() : args.front();
    std::string timed_out =
        timeout ? fmt::format("{}: timed out after {}s", program, seconds_text(*timeout)) : "";
    return run_captured_until(args, env, timeout, timed_out);
}

Result<RunOutput> run_captured_args(const Args& args) {
    return run_captured(args);
}

namespace {
std::atomic<std::chrono::milliseconds::rep> read_limit_ms{60'000};
} // namespace

std::chrono::milliseconds read_time_limit() {
    return std::chrono::milliseconds(read_limit_ms.load());
}

ScopedReadTimeLimit::ScopedReadTimeLimit(std::chrono::milliseconds limit)
    : previous_(read_time_limit()) {
    read_limit_ms.store(limit.count());
}

ScopedReadTimeLimit::~ScopedReadTimeLimit() {
    read_limit_ms.store(previous_.count());
}

Result<RunOutput> run_reading(const Args& args, const std::optional<EnvList>& env) {
    std::string program = args.empty() ? std::string() : args.front();
    auto limit = read_time_limit();
    return run_captured_until(
        args, env, limit,
        fmt::format("{} did not answer within {} s", program, seconds_text(limit)));
}

InheritResult run_on_console(const Args& args, const EnvList& env_overrides) {
    InheritResult result;
    if (args.empty()) {
        result.failure.text = "no program to run";
        return result;
    }
    platform::LaunchRequest request;
    request.argv = args;
    request.env = merged_environment(platform::current_environment(), env_overrides);
    request.stdio = StdioMode::Inherit;
    request.hidden = false;
    auto launched = platform::launch(request);
    if (!launched.child) {
        result.failure = {launched.failure.not_found, launched.failure.text};
        return result;
    }
    auto code = launched.child->wait();
    if (!code) {
        result.failure.text = code.error().text();
        return result;
    }
    result.exit_code = *code;
    return result;
}

} // namespace karv
