#pragma once
// An in-memory bitmap the Direct2D painter draws into, for checking pixels. Wine's Direct2D
// needs an X display even for memory targets: without one the canvas is not ready, and the
// tests skip unless KARV_REQUIRE_DISPLAY is set (scripts/window_check.sh sets it).

#include "gui/toolkit/win32/d2d_painter.hpp"

#include <windows.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <wincodec.h>

namespace karv::win32_test {

using gui::Color;
using gui::win32::ComPtr;

class Canvas {
  public:
    // Null with the reason in `why` when nothing can be drawn here.
    static std::unique_ptr<Canvas> create(int width, int height, std::string& why);

    // One frame on a white background.
    void draw(const std::function<void(gui::win32::D2DPainter&)>& paint);
    Color pixel(int x, int y) const;
    bool dark(int x, int y) const;
    gui::win32::D2DPainter& painter() { return *painter_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = 0;
    int height_ = 0;
    gui::win32::GraphicsFactories factories_;
    ComPtr<IWICBitmap> bitmap_;
    ComPtr<ID2D1RenderTarget> target_;
    std::unique_ptr<gui::win32::D2DPainter> painter_;
    std::vector<std::uint8_t> pixels_; // BGRA, read back after each frame
};

// Whether a missing display fails the test rather than skipping it.
bool display_required();

// Declares `name`, a canvas; the test skips (fails under KARV_REQUIRE_DISPLAY) without one.
#define KARV_CANVAS(name, w, h)                                                                    \
    std::string name##_why;                                                                        \
    auto name = ::karv::win32_test::Canvas::create(w, h, name##_why);                              \
    if (!name) {                                                                                   \
        if (::karv::win32_test::display_required())                                                \
            FAIL() << "no canvas: " << name##_why;                                                 \
        GTEST_SKIP() << "no display to draw on: " << name##_why;                                   \
    }

} // namespace karv::win32_test
