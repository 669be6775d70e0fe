#pragma once
// System DLLs that only some commands need are loaded on first use, not when the process starts:
// every DLL in the import table is mapped and initialised before main runs (Wine maps a dozen
// more for WinHTTP or shell32 alone), which the command line would pay on every run.
//
// A call to an imported function goes through its import slot, the pointer `__imp_<name>` that
// the headers' dllimport declarations read. KARV_LAZY_IMPORT defines that slot ourselves,
// starting at a stub that loads the DLL from the system folder, finds the function, stores it
// in the slot and calls it; later calls go straight to the DLL. The DLL's import library is
// then not linked for that function. When the DLL or the function is missing, the stub sets
// the last error to ERROR_PROC_NOT_FOUND and returns the failure value given with the import,
// so callers see an ordinary failure of the function.
//
// Only for x64, where every Windows API function has the one calling convention.

#include <windows.h>

#include <type_traits>

namespace karv::platform::win32 {

// The address of `function` in `library` (a DLL of the system folder), or null.
inline FARPROC system_function(const wchar_t* library, const char* function) {
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr)
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    return GetProcAddress(module, function);
}

// A looked-up address as the function type it has (through void (*)(), the one cast that
// compilers accept between function types without a warning).
template <typename Function> Function function_cast(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

template <typename Import, typename Signature> struct LazyStub;

template <typename Import, typename R, typename... Args> struct LazyStub<Import, R(Args...)> {
    static R call(Args... args) {
        using Pointer = R (*)(Args...);
        auto found = function_cast<Pointer>(system_function(Import::library, Import::name));
        if (found == nullptr) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            if constexpr (std::is_void_v<R>)
                return;
            else
                return static_cast<R>(Import::failure);
        }
        __atomic_store_n(&Import::slot(), found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

} // namespace karv::platform::win32

// Defines the import slot of `fn` (declared by its Windows header) so that the system DLL `dll`
// is loaded on the first call. `fail` is what the call returns when the DLL or the function
// cannot be found (ignored for functions returning nothing). Use at global scope.
#define KARV_LAZY_IMPORT(dll, fn, fail)                                                            \
    extern "C" {                                                                                   \
    extern decltype(&fn) __imp_##fn;                                                               \
    }                                                                                              \
    namespace {                                                                                    \
    struct lazy_##fn {                                                                             \
        static constexpr const wchar_t* library = dll;                                             \
        static constexpr const char* name = #fn;                                                   \
        static constexpr auto failure = (fail);                                                    \
        static decltype(&fn)& slot() { return __imp_##fn; }                                        \
    };                                                                                             \
    }                                                                                              \
    decltype(&fn) __imp_##fn = &::karv::platform::win32::LazyStub<lazy_##fn, decltype(fn)>::call;
