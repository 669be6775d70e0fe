// Windows child processes: CreateProcessW with an explicit list of the handles the child may
// inherit (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so a child started at the same moment by
// another thread never receives our pipe ends.

#include "core/platform/process.hpp"

#include "core/platform/command_line.hpp"
#include "core/platform/os_error.hpp"
#include "core/platform/win32/text.hpp"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace karv::platform {

namespace {

HANDLE as_handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

} // namespace

// ---- PipeReader -------------------------------------------------------------------------

void PipeReader::close() {
    if (valid())
        CloseHandle(as_handle(native_));
    native_ = invalid;
}

Result<std::size_t> PipeReader::read(char* buffer, std::size_t size) {
    if (!valid())
        return std::size_t{0};
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(as_handle(native_), buffer, want, &got, nullptr))
        return static_cast<std::size_t>(got);
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) // the writer closed its end
        return std::size_t{0};
    return io_error(static_cast<int>(error));
}

// ---- ChildProcess -----------------------------------------------------------------------

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    PipeReader out;
    PipeReader err;

    ~Impl() {
        if (thread)
            CloseHandle(thread);
        if (process)
            CloseHandle(process);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

namespace {

Result<std::int32_t> exit_code_of(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return io_error(static_cast<int>(GetLastError()));
    return static_cast<std::int32_t>(code);
}

} // namespace

Result<std::int32_t> ChildProcess::wait() {
    if (WaitForSingleObject(impl_->process, INFINITE) != WAIT_OBJECT_0)
        return io_error(static_cast<int>(GetLastError()));
    return exit_code_of(impl_->process);
}

Result<std::optional<std::int32_t>> ChildProcess::try_wait() {
    return wait_for(std::chrono::milliseconds(0));
}

Result<std::optional<std::int32_t>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
    // One wait on the process handle, which is signalled the moment the child ends. INFINITE
    // is a value of its own, so the longest finite wait stops one short of it.
    auto ms = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1);
    DWORD state = WaitForSingleObject(impl_->process, static_cast<DWORD>(ms));
    if (state == WAIT_TIMEOUT)
        return std::optional<std::int32_t>();
    if (state != WAIT_OBJECT_0)
        return io_error(static_cast<int>(GetLastError()));
    auto code = exit_code_of(impl_->process);
    if (!code)
        return std::move(code).error();
    return std::optional<std::int32_t>(*code);
}

void ChildProcess::terminate() {
    TerminateProcess(impl_->process, 1);
}

PipeReader ChildProcess::take_stdout() {
    return std::move(impl_->out);
}

PipeReader ChildProcess::take_stderr() {
    return std::move(impl_->err);
}

// ---- launch -----------------------------------------------------------------------------

namespace {

StartFailure failure_of(DWORD code) {
    bool not_found = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return StartFailure{not_found, static_cast<int>(code), os_error_text(static_cast<int>(code))};
}

// A handle closed when the owner goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (h_)
                CloseHandle(h_);
            h_ = other.h_;
            other.h_ = nullptr;
        }
        return *this;
    }
    ~Handle() {
        if (h_)
            CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }

  private:
    HANDLE h_ = nullptr;
};

// The null device, inheritable (it still only reaches a child through the handle list).
Handle open_null() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// A pipe whose write end the child may inherit; the read end stays ours alone.
bool make_pipe(Handle& read_end, Handle& write_end) {
    if (!CreatePipe(read_end.out(), write_end.out(), nullptr, 0))
        return false;
    return SetHandleInformation(write_end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// An inheritable copy of one of our standard handles; empty when there is none.
Handle inheritable_copy(DWORD which) {
    HANDLE own = GetStdHandle(which);
    if (!own || own == INVALID_HANDLE_VALUE)
        return Handle();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy);
}

std::wstring environment_block(const EnvList& env) {
    std::wstring block;
    for (const auto& [name, value] : env) {
        block += win32::widen(name);
        block += L'=';
        block += win32::widen(value);
        block += L'\0';
    }
    if (block.empty())
        block += L'\0';
    block += L'\0';
    return block;
}

class AttributeList {
  public:
    bool init(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return false;
        }
        return UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                         nullptr);
    }
    ~AttributeList() {
        if (list_)
            DeleteProcThreadAttributeList(list_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

LaunchResult launch(const LaunchRequest& request) {
    LaunchResult result;
    if (request.argv.empty()) {
        result.failure = failure_of(ERROR_INVALID_PARAMETER);
        return result;
    }
    auto program = find_program(request.argv.front(), request.env);
    if (!program) {
        result.failure = failure_of(ERROR_FILE_NOT_FOUND);
        return result;
    }

    // The three standard handles of the child; the handles below close when launch returns.
    Handle null_device, out_read, out_write, err_read, err_write, in_copy, out_copy, err_copy;
    HANDLE std_in = nullptr, std_out = nullptr, std_err = nullptr;
    switch (request.stdio) {
    case StdioMode::Null:
        null_device = open_null();
        std_in = std_out = std_err = null_device.get();
        break;
    case StdioMode::Pipes:
        null_device = open_null();
        if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write)) {
            result.failure = failure_of(GetLastError());
            return result;
        }
        std_in = null_device.get();
        std_out = out_write.get();
        std_err = err_write.get();
        break;
    case StdioMode::Inherit:
        in_copy = inheritable_copy(STD_INPUT_HANDLE);
        out_copy = inheritable_copy(STD_OUTPUT_HANDLE);
        err_copy = inheritable_copy(STD_ERROR_HANDLE);
        if (!in_copy.get() || !out_copy.get() || !err_copy.get())
            null_device = open_null();
        std_in = in_copy.get() ? in_copy.get() : null_device.get();
        std_out = out_copy.get() ? out_copy.get() : null_device.get();
        std_err = err_copy.get() ? err_copy.get() : null_device.get();
        break;
    }
    if (!std_in || !std_out || !std_err) {
        result.failure = failure_of(GetLastError());
        return result;
    }

    std::vector<HANDLE> inherited;
    for (HANDLE h : {std_in, std_out, std_err})
        if (std::find(inherited.begin(), inherited.end(), h) == inherited.end())
            inherited.push_back(h);
    AttributeList attributes;
    if (!attributes.init(inherited)) {
        result.failure = failure_of(GetLastError());
        return result;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = std_in;
    startup.StartupInfo.hStdOutput = std_out;
    startup.StartupInfo.hStdError = std_err;
    startup.lpAttributeList = attributes.get();

    std::wstring application = program->wstring();
    std::wstring command_line = win32::widen(windows_command_line(request.argv));
    std::wstring env_block = request.env ? environment_block(*request.env) : std::wstring();
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
    // A hidden child never shares our console: on ours, Windows PowerShell would draw its
    // progress into the user's console, it would see our UTF-8 code page, and Ctrl+C or closing
    // the window would reach it. It gets a hidden console of its own (a console host each), never
    // none: a console program that a child without a console starts (the packaged wsl.exe that
    // System32's wsl.exe runs) would open a new, visible console window.
    if (request.hidden)
        flags |= CREATE_NO_WINDOW;

    std::wstring directory = request.directory ? request.directory->wstring() : std::wstring();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                        request.env ? env_block.data() : nullptr,
                        request.directory ? directory.c_str() : nullptr, &startup.StartupInfo,
                        &info)) {
        result.failure = failure_of(GetLastError());
        return result;
    }

    auto impl = std::make_unique<ChildProcess::Impl>();
    impl->process = info.hProcess;
    impl->thread = info.hThread;
    if (request.stdio == StdioMode::Pipes) {
        impl->out = PipeReader(reinterpret_cast<std::intptr_t>(out_read.release()));
        impl->err = PipeReader(reinterpret_cast<std::intptr_t>(err_read.release()));
    }
    result.child.emplace(std::move(impl));
    return result;
}

} // namespace karv::platform
