/*
 * Draws boxes, borders, shadows and text on the current Direct2D target, and measures text with
 * DirectWrite even when there is none. Measuring and drawing share one layout routine, so both see
 * the same font and wrapping. What is made from the target (the brush and the shadow bitmaps) is
 * dropped when the target changes, while text formats and ellipsis signs stay. Without a target
 * the draw calls do nothing. Clips are counted so that finish_frame can pop those still pushed,
 * which has to happen before the target's EndDraw.
 */
#include "gui/toolkit/win32/d2d_painter.hpp"

#include "core/platform/win32/text.hpp"
#include "gui/toolkit/win32/box_geometry.hpp"
#include "gui/toolkit/win32/shadow_mask.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace karv::gui::win32 {

namespace {

// Room for text that is not wrapped or cut: DirectWrite needs a finite layout box.
constexpr float unbounded = 1.0e6f;
// Shadow bitmaps kept per target before the cache starts over.
constexpr std::size_t shadow_cache_limit = 128;

D2D1_COLOR_F color_f(Color c) {
    return D2D1::ColorF(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

D2D1_RECT_F rect_f(const Rect& r) {
    return D2D1::RectF(r.x, r.y, r.right(), r.bottom());
}

bool all_equal(const Corners& r) {
    return r.top_left == r.top_right && r.top_left == r.bottom_right && r.top_left == r.bottom_left;
}

// Orders fonts by the same three fields that key the text formats, so an ellipsis sign is shared
// only by fonts that share a format.
bool font_less(const Font& a, const Font& b) {
    return std::tie(a.family, a.size_px, a.weight) < std::tie(b.family, b.size_px, b.weight);
}

} // namespace

// The comparator is a plain function pointer and must be passed in: a default-built map would hold
// a null one.
D2DPainter::D2DPainter(const GraphicsFactories& factories)
    : factories_(factories), formats_(factories.dwrite), ellipses_(&font_less) {}

void D2DPainter::set_target(ID2D1RenderTarget* target) {
    // Setting the same target again keeps the brush, the shadow cache and the clip count, so the
    // bitmaps last from frame to frame.
    if (target == target_.Get())
        return;
    target_ = target;
    // The brush and the bitmaps belong to the target that created them and cannot be used on
    // another. Clips pushed on the old target cannot be popped on the new one either, so the count
    // starts again.
    brush_.Reset();
    shadows_.clear();
    clip_depth_ = 0;
}

ID2D1SolidColorBrush* D2DPainter::brush(Color color) {
    if (!target_)
        return nullptr;
    // One brush is recoloured for each call, so a caller must draw with it before it asks for
    // another colour.
    if (!brush_) {
        if (FAILED(target_->CreateSolidColorBrush(color_f(color), &brush_)))
            return nullptr;
    } else {
        brush_->SetColor(color_f(color));
    }
    return brush_.Get();
}

ComPtr<IDWriteTextLayout> D2DPainter::layout(std::string_view text, const Font& font,
                                             float max_width, TextFit fit) {
    IDWriteTextFormat* format = formats_.get(font);
    if (format == nullptr)
        return nullptr;
    std::wstring wide = platform::win32::widen(text);
    ComPtr<IDWriteTextLayout> result;
    if (FAILED(factories_.dwrite->CreateTextLayout(wide.data(), static_cast<UINT32>(wide.size()),
                                                   format, std::max(0.0f, max_width), unbounded,
                                                   &result)))
        return nullptr;
    // Formats come with wrapping off, so only Wrap has to change it; Clip leaves the layout as it
    // is.
    if (fit == TextFit::Wrap) {
        result->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    } else if (fit == TextFit::Ellipsis) {
        auto found = ellipses_.find(font);
        if (found == ellipses_.end()) {
            ComPtr<IDWriteInlineObject> sign;
            // A sign that could not be made is stored as null, so it is not tried again for this
            // font; the text is then cut without a mark.
            if (FAILED(factories_.dwrite->CreateEllipsisTrimmingSign(format, &sign)))
                sign = nullptr;
            found = ellipses_.emplace(font, sign).first;
        }
        DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        result->SetTrimming(&trimming, found->second.Get());
    }
    return result;
}

Size D2DPainter::measure_text(std::string_view text, const Font& font,
                              std::optional<float> wrap_width) {
    auto text_layout = layout(text, font, wrap_width.value_or(unbounded),
                              wrap_width ? TextFit::Wrap : TextFit::Clip);
    DWRITE_TEXT_METRICS metrics{};
    // On failure the width is zero, but the height is still a usable line height, as line_height
    // has its own fallback.
    if (!text_layout || FAILED(text_layout->GetMetrics(&metrics)))
        return {0, line_height(font)};
    // Trailing spaces count, so "a " measures wider than "a". On a wrapped line they can hang past
    // the edge, hence the cut to the wrap width.
    float width = metrics.widthIncludingTrailingWhitespace;
    if (wrap_width)
        width = std::min(width, *wrap_width);
    return {width, metrics.height};
}

float D2DPainter::line_height(const Font& font) {
    // Goes through layout and not measure_text, which itself calls line_height when it fails.
    auto text_layout = layout("Xg", font, unbounded, TextFit::Clip);
    DWRITE_LINE_METRICS line{};
    UINT32 count = 0;
    // The fallback is 1.2 times the size, rounded up: 14 px gives 16.8 and so 17.
    if (!text_layout || FAILED(text_layout->GetLineMetrics(&line, 1, &count)) || count == 0)
        return std::ceil(font.size_px * 1.2f);
    return line.height;
}

void D2DPainter::fill_box(const Rect& box, const Corners& radii, Color color) {
    auto* paint = brush(color);
    if (paint == nullptr || box.width <= 0 || box.height <= 0)
        return;
    // Equal radii can use Direct2D's own primitives, which saves building a path for each box. The
    // clamp matches the one for paths: radius 16 on a 100 by 20 box becomes 10.
    if (all_equal(radii)) {
        float r = std::clamp(radii.top_left, 0.0f, std::min(box.width, box.height) / 2);
        if (r <= 0)
            target_->FillRectangle(rect_f(box), paint);
        else
            target_->FillRoundedRectangle(D2D1::RoundedRect(rect_f(box), r, r), paint);
        return;
    }
    if (auto outline = rounded_box(*factories_.d2d.Get(), box, radii))
        target_->FillGeometry(outline.Get(), paint);
}

void D2DPainter::stroke_box(const Rect& box, const Corners& radii, const Edges& widths,
                            Color color) {
    auto* paint = brush(color);
    if (paint == nullptr || box.width <= 0 || box.height <= 0)
        return;
    // The border is a filled band, not a stroke, so sides of different widths need no special
    // case.
    if (widths.top <= 0 && widths.right <= 0 && widths.bottom <= 0 && widths.left <= 0)
        return;
    if (auto band = border_band(*factories_.d2d.Get(), box, radii, widths))
        target_->FillGeometry(band.Get(), paint);
}

// Returns a cached or new bitmap of the shadow, sized in device pixels, and sets `margin` to the
// pixels it extends past the shape on each side. The cache owns the bitmap, and a later call may
// clear the cache, so the pointer has to be used at once. On failure it returns null and leaves
// `margin` alone.
ID2D1Bitmap* D2DPainter::shadow_bitmap(int width, int height, const Corners& radii, float blur,
                                       Color color, int& margin) {
    std::uint32_t rgba = (std::uint32_t{color.r} << 24) | (std::uint32_t{color.g} << 16) |
                         (std::uint32_t{color.b} << 8) | color.a;
    // Radii are rounded to whole pixels and the blur to quarters, so nearly equal shadows share a
    // bitmap: blurs of 2.0 and 2.1 both give 8.
    ShadowKey key{width,
                  height,
                  static_cast<int>(std::lround(radii.top_left)),
                  static_cast<int>(std::lround(radii.top_right)),
                  static_cast<int>(std::lround(radii.bottom_right)),
                  static_cast<int>(std::lround(radii.bottom_left)),
                  static_cast<int>(std::lround(blur * 4)),
                  rgba};
    if (auto found = shadows_.find(key); found != shadows_.end()) {
        margin = found->second.second;
        return found->second.first.Get();
    }
    if (shadows_.size() >= shadow_cache_limit)
        shadows_.clear();

    ShadowMask mask = make_shadow_mask(width, height, radii, blur);
    // Premultiplied BGRA: the colour is baked in, so one DrawBitmap places the shadow.
    std::vector<std::uint8_t> pixels(mask.alpha.size() * 4);
    for (std::size_t i = 0; i < mask.alpha.size(); ++i) {
        // The mask scales the colour's alpha, and the result scales each channel. Mask 128 with
        // alpha 128 gives 64, and a red of 200 is then stored as 50.
        unsigned a = mask.alpha[i] * color.a / 255;
        pixels[i * 4 + 0] = static_cast<std::uint8_t>(color.b * a / 255);
        pixels[i * 4 + 1] = static_cast<std::uint8_t>(color.g * a / 255);
        pixels[i * 4 + 2] = static_cast<std::uint8_t>(color.r * a / 255);
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    float dpi_x = 96;
    float dpi_y = 96;
    target_->GetDpi(&dpi_x, &dpi_y);
    ComPtr<ID2D1Bitmap> bitmap;
    auto properties = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpi_x, dpi_y);
    // An empty mask is not turned into a bitmap, and a failure is not cached, so the next call
    // tries again.
    if (mask.width == 0 || mask.height == 0 ||
        FAILED(target_->CreateBitmap(
            D2D1::SizeU(static_cast<UINT32>(mask.width), static_cast<UINT32>(mask.height)),
            pixels.data(), static_cast<UINT32>(mask.width * 4), properties, &bitmap)))
        return nullptr;
    margin = mask.margin;
    auto& entry = shadows_[key];
    entry = {bitmap, mask.margin};
    return entry.first.Get();
}

void D2DPainter::draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) {
    if (!target_ || shadow.color.a == 0)
        return;
    // The shadow's shape: the box grown by the spread and moved by the offset, in device pixels
    // so that the bitmap lands on whole pixels.
    float dpi_x = 96;
    float dpi_y = 96;
    target_->GetDpi(&dpi_x, &dpi_y);
    const float scale = dpi_x / 96;
    // A box at (10, 10) of 100 by 40 with spread 2 and a vertical offset of 4 gives a shape at (8,
    // 12) of 104 by 44. A negative spread can shrink it to nothing.
    Rect shape{box.x + shadow.offset_x - shadow.spread, box.y + shadow.offset_y - shadow.spread,
               box.width + 2 * shadow.spread, box.height + 2 * shadow.spread};
    if (shape.width <= 0 || shape.height <= 0)
        return;
    // A sharp corner stays sharp whatever the spread. A radius of 8 with spread 2 at scale 1.5
    // becomes 15 device pixels.
    auto grow = [&](float r) { return r > 0 ? std::max(0.0f, r + shadow.spread) * scale : 0.0f; };
    Corners device_radii{grow(radii.top_left), grow(radii.top_right), grow(radii.bottom_right),
                         grow(radii.bottom_left)};
    int width = static_cast<int>(std::lround(shape.width * scale));
    int height = static_cast<int>(std::lround(shape.height * scale));
    int margin = 0;
    ID2D1Bitmap* bitmap =
        shadow_bitmap(width, height, device_radii, shadow.blur * scale, shadow.color, margin);
    if (bitmap == nullptr)
        return;
    // The corner is rounded in device pixels and then turned back to logical ones. With x 8.3,
    // scale 1.5 and margin 6, 6.45 rounds to 6, which is 4 logical px. The size comes from the
    // bitmap's own pixels, so it is drawn one to one and nearest neighbour loses nothing.
    const float left = std::round(shape.x * scale - margin) / scale;
    const float top = std::round(shape.y * scale - margin) / scale;
    const float w = static_cast<float>(width + 2 * margin) / scale;
    const float h = static_cast<float>(height + 2 * margin) / scale;
    target_->DrawBitmap(bitmap, D2D1::RectF(left, top, left + w, top + h), 1.0f,
                        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
}

void D2DPainter::push_clip(const Rect& clip) {
    if (!target_)
        return;
    target_->PushAxisAlignedClip(rect_f(clip), D2D1_ANTIALIAS_MODE_ALIASED);
    ++clip_depth_;
}

void D2DPainter::pop_clip() {
    // A pop without a matching push is ignored, since Direct2D would report it as an error at
    // EndDraw.
    if (!target_ || clip_depth_ == 0)
        return;
    target_->PopAxisAlignedClip();
    --clip_depth_;
}

void D2DPainter::finish_frame() {
    // This ends because the count is above zero only while a target is set; pop_clip would
    // otherwise return without lowering it.
    while (clip_depth_ > 0)
        pop_clip();
}

void D2DPainter::draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                           TextFit fit) {
    auto* paint = brush(color);
    if (paint == nullptr || text.empty())
        return;
    // Clip text is laid out on one line of unlimited width and may run past the box; cutting it is
    // up to a clip pushed by the caller. The box's height plays no part in any mode.
    float max_width = fit == TextFit::Clip ? unbounded : box.width;
    auto text_layout = layout(text, font, max_width, fit);
    if (!text_layout)
        return;
    target_->DrawTextLayout(D2D1::Point2F(box.x, box.y), text_layout.Get(), paint,
                            D2D1_DRAW_TEXT_OPTIONS_NONE);
}

} // namespace karv::gui::win32
