// The system DLLs of the window, loaded when the window opens rather than when karv starts
// (see core/platform/win32/lazy_import.hpp): user32 for the window itself, ole32 and shell32 for
// the file dialogs. Direct2D and DirectWrite are looked up in graphics_factories.cpp.

#include "core/platform/win32/lazy_import.hpp"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

namespace {
// A failure HRESULT (0x8007007F), so the FAILED checks around the COM and shell calls treat a
// function that could not be found like any other failed call.
constexpr HRESULT not_found = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

// The last argument follows each function's own way of reporting failure, so that callers need no
// separate check for a missing function. With these values CreateWindowExW's null becomes an error
// from Win32Window::open, GetDpiForWindow's 0 is read there as 96, GetMessageW's -1 ends the loop
// in Win32Window::run, where the test is "> 0", and PeekMessageW's FALSE ends the loops that
// collect typed characters. A new entry needs a value its callers already handle: for GetMessageW
// a positive number would keep the loop spinning on an empty message. CoTaskMemFree and
// CoUninitialize return void, so their 0 tells a caller nothing.
KARV_LAZY_IMPORT(L"user32.dll", AdjustWindowRectExForDpi, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", BeginPaint, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", CreateWindowExW, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", DefWindowProcW, 0)
KARV_LAZY_IMPORT(L"user32.dll", DestroyWindow, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", DispatchMessageW, 0)
KARV_LAZY_IMPORT(L"user32.dll", EndPaint, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", GetClientRect, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", GetDpiForWindow, 0)
KARV_LAZY_IMPORT(L"user32.dll", GetKeyState, 0)
KARV_LAZY_IMPORT(L"user32.dll", GetMessageW, -1)
KARV_LAZY_IMPORT(L"user32.dll", GetMonitorInfoW, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", GetWindowLongPtrW, 0)
KARV_LAZY_IMPORT(L"user32.dll", InvalidateRect, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", KillTimer, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", LoadCursorW, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", MapVirtualKeyW, 0)
KARV_LAZY_IMPORT(L"user32.dll", MonitorFromPoint, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", PeekMessageW, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", PostMessageW, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", RegisterClassExW, 0)
KARV_LAZY_IMPORT(L"user32.dll", ReleaseCapture, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", SetCapture, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", SetCursor, nullptr)
KARV_LAZY_IMPORT(L"user32.dll", SetForegroundWindow, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", SetTimer, 0)
KARV_LAZY_IMPORT(L"user32.dll", SetWindowLongPtrW, 0)
KARV_LAZY_IMPORT(L"user32.dll", SetWindowPos, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", SetWindowTextW, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", ShowWindow, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", SystemParametersInfoW, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", ToUnicode, 0)
KARV_LAZY_IMPORT(L"user32.dll", TrackMouseEvent, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", TranslateMessage, FALSE)
KARV_LAZY_IMPORT(L"user32.dll", UpdateWindow, FALSE)

KARV_LAZY_IMPORT(L"ole32.dll", CoCreateInstance, not_found)
KARV_LAZY_IMPORT(L"ole32.dll", CoInitializeEx, not_found)
KARV_LAZY_IMPORT(L"ole32.dll", CoTaskMemFree, 0)
KARV_LAZY_IMPORT(L"ole32.dll", CoUninitialize, 0)

KARV_LAZY_IMPORT(L"shell32.dll", SHCreateItemFromParsingName, not_found)
