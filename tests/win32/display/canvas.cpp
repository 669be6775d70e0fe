/*
 * Draws with the real Direct2D painter into a WIC bitmap in memory and lets tests read single
 * pixels. create() sets up factories, bitmap, render target and painter, and reports the first
 * failing step in `why`. Each draw() renders a frame and copies it to pixels_, which pixel() and
 * dark() read, so a frame must be drawn before either is called.
 */
#include "canvas.hpp"

#include "gui/toolkit/win32/hresult_error.hpp"

#include <cstdlib>

namespace karv::win32_test {

std::unique_ptr<Canvas> Canvas::create(int width, int height, std::string& why) {
    auto factories = gui::win32::create_graphics_factories();
    if (!factories.ok()) {
        why = factories.error().text();
        return nullptr;
    }
    // COM must be initialized on this thread before the WIC factory can be created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&wic));
    if (FAILED(hr)) {
        why = gui::win32::hresult_error(hr, "WIC factory").text();
        return nullptr;
    }
    auto canvas = std::unique_ptr<Canvas>(new Canvas);
    canvas->width_ = width;
    canvas->height_ = height;
    canvas->factories_ = *factories;
    hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                           &canvas->bitmap_);
    if (FAILED(hr)) {
        why = gui::win32::hresult_error(hr, "WIC bitmap").text();
        return nullptr;
    }
    // The format matches the bitmap's premultiplied BGRA, and 96 DPI makes one drawing unit one
    // pixel.
    auto properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    hr = canvas->factories_.d2d->CreateWicBitmapRenderTarget(canvas->bitmap_.Get(), properties,
                                                             &canvas->target_);
    if (FAILED(hr)) {
        why = gui::win32::hresult_error(hr, "Direct2D bitmap target").text();
        return nullptr;
    }
    // Grayscale smoothing keeps coloured ClearType fringes out of the checked pixels.
    canvas->target_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    canvas->painter_ = std::make_unique<gui::win32::D2DPainter>(canvas->factories_);
    canvas->painter_->set_target(canvas->target_.Get());
    return canvas;
}

void Canvas::draw(const std::function<void(gui::win32::D2DPainter&)>& paint) {
    target_->BeginDraw();
    target_->Clear(D2D1::ColorF(D2D1::ColorF::White));
    paint(*painter_);
    painter_->finish_frame();
    HRESULT hr = target_->EndDraw();
    // A failed assertion returns from here, leaving the pixels of the previous frame.
    ASSERT_TRUE(SUCCEEDED(hr)) << gui::win32::hresult_error(hr, "EndDraw").text();

    WICRect all{0, 0, width_, height_};
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    hr = bitmap_->CopyPixels(&all, width_ * 4, static_cast<UINT>(pixels_.size()), pixels_.data());
    ASSERT_TRUE(SUCCEEDED(hr)) << gui::win32::hresult_error(hr, "CopyPixels").text();
}

Color Canvas::pixel(int x, int y) const {
    // Rows are packed without padding: at width 100, pixel (3, 2) starts at byte (2 * 100 + 3) * 4
    // = 812. Coordinates are not checked. The bytes are BGRA, so red and blue swap places below.
    const auto* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[2], p[1], p[0], p[3]};
}

bool Canvas::dark(int x, int y) const {
    Color c = pixel(x, y);
    // Dark means the channels average below 160: 100, 150 and 200 sum to 450, under 480. Alpha is
    // ignored.
    return c.r + c.g + c.b < 3 * 160;
}

bool display_required() {
    // Only the variable's presence counts, so a value of "0" requires a display too.
    return std::getenv("KARV_REQUIRE_DISPLAY") != nullptr;
}

} // namespace karv::win32_test
