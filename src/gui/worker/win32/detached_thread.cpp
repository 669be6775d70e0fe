#include "gui/worker/detached_thread.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

#include <memory>

namespace karv::gui {

namespace {

struct Start {
    std::wstring name;
    std::function<void()> body;
};

// Thread descriptions came with Windows 10 1607; looked up at run time so that an older system
// (or Wine without them) runs the thread unnamed.
using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <class F> F kernel_function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

DWORD WINAPI thread_entry(LPVOID raw) {
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    if (auto set = kernel_function<SetDescription>("SetThreadDescription"))
        set(GetCurrentThread(), start->name.c_str());
    start->body();
    return 0;
}

} // namespace

Status start_detached_thread(std::string_view name, std::size_t stack_size,
                             std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{platform::win32::widen(name), std::move(body)});
    HANDLE thread = CreateThread(nullptr, stack_size, thread_entry, start.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return io_error(static_cast<int>(GetLastError()));
    start.release(); // the thread owns it now
    CloseHandle(thread);
    return success();
}

std::string current_thread_name() {
    auto get = kernel_function<GetDescription>("GetThreadDescription");
    if (!get)
        return {};
    PWSTR description = nullptr;
    if (FAILED(get(GetCurrentThread(), &description)) || !description)
        return {};
    std::string name = platform::win32::narrow(description);
    LocalFree(description);
    return name;
}

} // namespace karv::gui
