/*
 * Finds the Direct2D and DirectWrite factory functions by name at run time, then calls them and
 * hands back both factories in one struct. Both lookups come before either factory is made, and
 * the first step that fails ends the call with an error naming that step. A Direct2D factory made
 * before a DirectWrite failure is released by its ComPtr.
 */
#include "gui/toolkit/win32/graphics_factories.hpp"

#include "core/platform/win32/lazy_import.hpp"
#include "gui/toolkit/win32/hresult_error.hpp"

namespace karv::gui::win32 {

namespace {

// Both entry points are declared without dllimport, so they are looked up by hand rather than
// through an import slot: d2d1.dll and dwrite.dll are loaded only here.
using D2D1CreateFactoryFn = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*,
                                             void**);
using DWriteCreateFactoryFn = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);

template <typename Fn> Fn lookup(const wchar_t* library, const char* name) {
    return platform::win32::function_cast<Fn>(platform::win32::system_function(library, name));
}

} // namespace

Result<GraphicsFactories> create_graphics_factories() {
    auto d2d_create = lookup<D2D1CreateFactoryFn>(L"d2d1.dll", "D2D1CreateFactory");
    // The reason comes from the thread's last error, so no other call may come between the lookup
    // and this check.
    if (d2d_create == nullptr)
        return hresult_error(HRESULT_FROM_WIN32(GetLastError()), "Direct2D is not available");
    auto dwrite_create = lookup<DWriteCreateFactoryFn>(L"dwrite.dll", "DWriteCreateFactory");
    if (dwrite_create == nullptr)
        return hresult_error(HRESULT_FROM_WIN32(GetLastError()), "DirectWrite is not available");

    GraphicsFactories factories;
    D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    // Single-threaded means Direct2D does no locking of its own: the factory and the targets it
    // makes must not be used from two threads at once.
    HRESULT hr = d2d_create(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), &options,
                            reinterpret_cast<void**>(factories.d2d.GetAddressOf()));
    if (FAILED(hr))
        return hresult_error(hr, "creating the Direct2D factory");
    hr = dwrite_create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                       reinterpret_cast<IUnknown**>(factories.dwrite.GetAddressOf()));
    if (FAILED(hr))
        return hresult_error(hr, "creating the DirectWrite factory");
    return factories;
}

} // namespace karv::gui::win32
