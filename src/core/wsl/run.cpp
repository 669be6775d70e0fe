// The two ways of running wsl.exe (captured and hidden, or on the shared console) and the
// environment every wsl.exe child gets.

#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

namespace {

constexpr std::string_view not_installed = "wsl.exe not found — is WSL installed?";

// Ignores ASCII letter case because Windows does so for environment names: "Wsl_Utf8" and
// "WSL_UTF8" are one variable there.
bool is_wsl_utf8(std::string_view name) {
    constexpr std::string_view wanted = "wsl_utf8";
    if (name.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i])
            return false;
    }
    return true;
}

Args wsl_argv(const Args& args) {
    Args argv{"wsl.exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

} // namespace

EnvList wsl_environment() {
    EnvList env = platform::current_environment();
    // Every spelling already present goes before the new entry is added, so the child sees exactly
    // one, with the value 1. It makes wsl.exe write UTF-8 instead of UTF-16 when its output is
    // captured.
    std::erase_if(env, [](const auto& pair) { return is_wsl_utf8(pair.first); });
    env.emplace_back("WSL_UTF8", "1");
    return env;
}

namespace {

// Turns a failed start into the install hint. The case is known only by the words "not found" in a
// Process error, so this depends on the runner's wording; other errors, and runs that ended with a
// nonzero exit code, pass through unchanged.
Result<RunOutput> not_found_rewritten(Result<RunOutput> result) {
    if (!result && result.error().kind() == Error::Kind::Process &&
        result.error().text().find("not found") != std::string::npos)
        return error_message(std::string(not_installed));
    return result;
}

} // namespace

Result<RunOutput> run_wsl(const Args& args, std::optional<std::chrono::milliseconds> timeout) {
    return not_found_rewritten(run_captured(wsl_argv(args), wsl_environment(), timeout));
}

Result<RunOutput> run_wsl_reading(const Args& args) {
    return not_found_rewritten(run_reading(wsl_argv(args), wsl_environment()));
}

Result<RunOutput> run_wsl_reading(const Args& args, std::chrono::milliseconds limit) {
    return not_found_rewritten(run_reading_within(limit, wsl_argv(args), wsl_environment()));
}

// A nonzero exit code is a value here, not an error, so callers have to check it themselves. The
// error side is kept for runs that gave no exit code.
Result<std::int32_t> run_wsl_inherit(const Args& args) {
    auto result = run_on_console(wsl_argv(args), wsl_environment());
    if (result.exit_code)
        return *result.exit_code;
    if (result.failure.not_found)
        return error_message(std::string(not_installed));
    return error_message(fmt::format("wsl.exe: {}", result.failure.text));
}

// The given message is used only for a nonzero exit code; when there is no exit code, the error
// from run_wsl_inherit is passed on.
Status run_wsl_checked(const Args& args, std::string failure_message) {
    auto code = run_wsl_inherit(args);
    if (!code)
        return std::move(code).error();
    if (*code != 0)
        return error_message(std::move(failure_message));
    return success();
}

} // namespace karv
