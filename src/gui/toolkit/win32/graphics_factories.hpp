#pragma once
// The Direct2D and DirectWrite factories, from DLLs loaded when the first window opens.

#include "core/error.hpp"

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <dwrite_2.h>
#include <wrl/client.h>

namespace karv::gui::win32 {

using Microsoft::WRL::ComPtr;

struct GraphicsFactories {
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
};

// Single-threaded factories: every drawing call happens on the UI thread.
Result<GraphicsFactories> create_graphics_factories();

} // namespace karv::gui::win32
