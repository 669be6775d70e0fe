#pragma once
// The Painter on a Direct2D render target, with DirectWrite for text. The same painter draws
// into the window's target and into an in-memory bitmap; between frames (no target) it still
// measures text.

#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/win32/font_families.hpp"
#include "gui/toolkit/win32/graphics_factories.hpp"

#include <map>
#include <string>
#include <tuple>

namespace karv::gui::win32 {

class D2DPainter final : public Painter {
  public:
    explicit D2DPainter(const GraphicsFactories& factories);

    // The target later draw calls go to (null: measuring only). Its DPI maps logical px to
    // device pixels. Resources made for the previous target are dropped.
    void set_target(ID2D1RenderTarget* target);
    ID2D1RenderTarget* target() const { return target_.Get(); }
    // Pops the clips a frame left pushed; Direct2D fails EndDraw on unbalanced clips.
    void finish_frame();

    Size measure_text(std::string_view text, const Font& font,
                      std::optional<float> wrap_width) override;
    float line_height(const Font& font) override;

    void fill_box(const Rect& box, const Corners& radii, Color color) override;
    void stroke_box(const Rect& box, const Corners& radii, const Edges& widths,
                    Color color) override;
    void draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) override;

    void push_clip(const Rect& clip) override;
    void pop_clip() override;

    void draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                   TextFit fit) override;

    // Which family a font resolves to (the first installed of its list).
    const std::wstring& family_name(FontFamily family) const {
        return formats_.family_name(family);
    }

  private:
    using ShadowKey = std::tuple<int, int, int, int, int, int, int, std::uint32_t>;

    ID2D1SolidColorBrush* brush(Color color);
    ComPtr<IDWriteTextLayout> layout(std::string_view text, const Font& font, float max_width,
                                     TextFit fit);
    ID2D1Bitmap* shadow_bitmap(int width, int height, const Corners& radii, float blur, Color color,
                               int& margin);

    GraphicsFactories factories_;
    TextFormats formats_;
    ComPtr<ID2D1RenderTarget> target_;
    ComPtr<ID2D1SolidColorBrush> brush_;
    std::map<Font, ComPtr<IDWriteInlineObject>, bool (*)(const Font&, const Font&)> ellipses_;
    std::map<ShadowKey, std::pair<ComPtr<ID2D1Bitmap>, int>> shadows_;
    int clip_depth_ = 0;
};

} // namespace karv::gui::win32
