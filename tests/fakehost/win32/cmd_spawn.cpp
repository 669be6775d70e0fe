/*
 * Runs one program with its standard streams redirected to files, waits for it and returns its
 * exit code. The files are opened first as inheritable handles, then the environment block and the
 * command line are built for CreateProcessW. No value, with the reason in error, means that a file
 * could not be opened or the program not started; a nonzero exit code is an ordinary result.
 */
#include "fakehost/cmd_spawn.hpp"

#include "core/elevation/command_line.hpp"
#include "core/platform/os_error.hpp"

#include <windows.h>

namespace fake::cmd {
namespace {

// The last unit of the converted text is left out, so that the pieces can be joined.
std::wstring wide(std::string_view utf8) {
    auto units = karv::to_wide(utf8);
    return std::wstring(units.begin(), units.end() - 1);
}

HANDLE open_file(const OpenFile& file) {
    // TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::wstring path = file.path.empty() ? L"NUL" : file.path.wstring();
    // Append access without general write access makes every write land at the end of the file.
    DWORD access = file.mode == OpenFile::Mode::Read     ? GENERIC_READ
                   : file.mode == OpenFile::Mode::Append ? FILE_APPEND_DATA
                                                         : GENERIC_WRITE;
    DWORD disposition = file.mode == OpenFile::Mode::Read       ? OPEN_EXISTING
                        : file.mode == OpenFile::Mode::Truncate ? CREATE_ALWAYS
                                                                : OPEN_ALWAYS;
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::optional<int> run_program(const Launch& launch, std::string& error) {
    std::vector<HANDLE> handles;
    auto close_all = [&] {
        for (HANDLE h : handles)
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    };
    // Handles are kept in the order of the files, because handle_file refers to them by index.
    for (const auto& file : launch.files) {
        HANDLE h = open_file(file);
        if (h == INVALID_HANDLE_VALUE) {
            // The error is read before close_all, whose calls could replace it.
            error = karv::platform::os_error_text(static_cast<int>(GetLastError()));
            close_all();
            return std::nullopt;
        }
        handles.push_back(h);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[launch.handle_file[0]];
    startup.hStdOutput = handles[launch.handle_file[1]];
    startup.hStdError = handles[launch.handle_file[2]];

    std::wstring environment;
    for (const auto& [name, value] : launch.env)
        environment += wide(name + "=" + value) + L'\0';
    environment += L'\0';
    std::wstring program = launch.program.wstring();
    // Nothing is put between the closing quote and the given text, so that text must bring its own
    // leading space.
    std::wstring command_line = L"\"" + program + L"\"" + wide(launch.command_line);

    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                  nullptr, &startup, &process);
    DWORD code = GetLastError();
    // The child holds its own inherited copies by now, so these can go before the wait.
    close_all();
    if (!started) {
        error = karv::platform::os_error_text(static_cast<int>(code));
        return std::nullopt;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(exit_code);
}

char path_list_separator() {
    return ';';
}

} // namespace fake::cmd
