#include "core/platform/command_line_launch.hpp"

#include "core/platform/os_error.hpp"
#include "core/platform/win32/text.hpp"

#include <vector>
#include <windows.h>

namespace karv::platform {

namespace {

StartFailure failure_of(DWORD code) {
    StartFailure failure;
    failure.code = static_cast<int>(code);
    failure.text = os_error_text(static_cast<int>(code));
    return failure;
}

} // namespace

std::optional<StartFailure> launch_detached_command_line(std::string_view program,
                                                         std::string_view arguments) {
    auto path = find_program(program, std::nullopt);
    if (!path) {
        StartFailure failure;
        failure.not_found = true;
        return failure;
    }
    // The program as given, always in double quotes, then the rest as it is.
    std::wstring command_line = L"\"" + win32::widen(program) + L"\" " + win32::widen(arguments);

    // The null device as the three standard streams, and no other handle inherited.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE)
        return failure_of(GetLastError());

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> buffer(size);
    auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        DWORD code = GetLastError();
        CloseHandle(null_device);
        return failure_of(code);
    }
    std::optional<StartFailure> result;
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &null_device,
                                   sizeof null_device, nullptr, nullptr)) {
        result = failure_of(GetLastError());
    } else {
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = null_device;
        startup.StartupInfo.hStdOutput = null_device;
        startup.StartupInfo.hStdError = null_device;
        startup.lpAttributeList = attributes;
        PROCESS_INFORMATION process{};
        std::wstring application = path->wstring();
        if (CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                           &startup.StartupInfo, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            result = failure_of(GetLastError());
        }
    }
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(null_device);
    return result;
}

} // namespace karv::platform
