// The stand-in for the elevation prompt: a consent program on PATH answers for the user, and the
// approved program then runs as a freshly started elevated process would: hidden, with only the
// user's basic environment and the marker that tells the simulated tools they run elevated.

#include "core/platform/elevation.hpp"

#include "core/elevation/command_line.hpp"
#include "core/platform/environment.hpp"
#include "core/platform/process.hpp"
#include "core/text/path_text.hpp"

#include <array>
#include <fmt/format.h>
#include <string_view>

namespace karv::platform {
namespace {

constexpr int kDeclinedAnswer = 1; // the consent program's exit code for "No"
constexpr int kCancelled = 1223;   // ERROR_CANCELLED
constexpr int kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND

Error could_not_elevate(const std::string& program, int code) {
    return Error::process(
        fmt::format("could not elevate {} (error {})", program, static_cast<unsigned>(code)));
}

// What an elevated process starts with: the user's own variables, none that this process set
// for itself (WSL_UTF8 among them).
EnvList elevated_environment() {
    static constexpr std::array<std::string_view, 14> kept = {
        "PATH",           "PATHEXT",        "SystemRoot",   "ComSpec",
        "USERPROFILE",    "APPDATA",        "LOCALAPPDATA", "TMP",
        "TEMP",           "TMPDIR",         "HOME",         "USER",
        "XDG_STATE_HOME", "KARV_FAKE_STATE"};
    EnvList env;
    for (auto name : kept)
        if (auto value = get_env(name))
            env.emplace_back(std::string(name), *value);
    env.emplace_back("KARV_HOST_ELEVATED", "1");
    return env;
}

// Errors name the program as `name`.
Result<std::int32_t> run_and_wait(const LaunchRequest& request, const std::string& name) {
    auto launched = launch(request);
    if (!launched.child)
        return launched.failure.not_found ? could_not_elevate(name, kFileNotFound)
                                          : could_not_elevate(name, launched.failure.code);
    return launched.child->wait();
}

// The prompt: success when the user approved.
Status ask_consent(const std::string& program, const std::string& command_line) {
    LaunchRequest prompt;
    prompt.argv = {"uac.exe", program, command_line};
    prompt.stdio = StdioMode::Null;
    auto answer = run_and_wait(prompt, program);
    if (!answer)
        return could_not_elevate(program, kFileNotFound);
    if (*answer == kDeclinedAnswer)
        return Error::process("administrator permission was declined");
    if (*answer != 0)
        return could_not_elevate(program, *answer);
    return success();
}

Result<std::int32_t> run_elevated_program(LaunchRequest elevated, const std::string& name) {
    if (!find_program(elevated.argv.front(), std::nullopt))
        return could_not_elevate(name, kFileNotFound);
    elevated.stdio = StdioMode::Null;
    return run_and_wait(elevated, name);
}

} // namespace

Result<std::int32_t> elevate(const std::vector<std::string>& args) {
    if (args.empty())
        return Error::process("nothing to elevate");
    const std::string& program = args.front();
    KARV_TRY(ask_consent(program, quote_command_line({args.begin() + 1, args.end()})));
    LaunchRequest elevated;
    elevated.argv = args;
    elevated.env = elevated_environment();
    return run_elevated_program(std::move(elevated), program);
}

Result<std::int32_t> elevate_command_line(const std::filesystem::path& program,
                                          const std::string& parameters) {
    if (program.empty())
        return Error::process("nothing to elevate");
    const std::string name = path_text(program.filename());
    KARV_TRY(ask_consent(name, parameters));
    LaunchRequest elevated;
    elevated.argv = {path_text(program), parameters};
    elevated.env = elevated_environment();
    elevated.env->emplace_back("KARV_HOST_COMMAND_LINE", parameters);
    elevated.directory = std::filesystem::path("/"); // the stand-in's system folder
    return run_elevated_program(std::move(elevated), name);
}

} // namespace karv::platform
