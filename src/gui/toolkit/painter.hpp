#pragma once
// What the layout and the renderer ask of a drawing backend. Everything is in logical px with
// the origin at the window's top-left corner; a backend scales to device pixels itself.
// The layout measures text through the same painter that draws it, so each host lays out with
// its own fonts.

#include "gui/toolkit/geometry.hpp"

#include <optional>
#include <string_view>

namespace karv::gui {

enum class FontFamily { Ui, Monospace };

struct Font {
    FontFamily family = FontFamily::Ui;
    float size_px = 14; // the CSS font size (em size), not the line height
    int weight = 400;   // 400 regular, 700 bold

    friend bool operator==(const Font&, const Font&) = default;
};

struct BoxShadow {
    Color color;
    float offset_x = 0;
    float offset_y = 0;
    float blur = 0;
    float spread = 0;
};

enum class TextFit {
    Clip,     // one line, cut at the box's edge by the clip
    Ellipsis, // one line, ending with "…" where it does not fit the box's width
    Wrap,     // broken at word boundaries to the box's width
};

class Painter {
  public:
    virtual ~Painter() = default;

    // The size UTF-8 text takes: one line, or wrapped to `wrap_width` when given.
    virtual Size measure_text(std::string_view text, const Font& font,
                              std::optional<float> wrap_width) = 0;
    // The height of one line of text in this font.
    virtual float line_height(const Font& font) = 0;

    virtual void fill_box(const Rect& box, const Corners& radii, Color color) = 0;
    // Borders drawn inside the box, each side with its own width and all in one colour.
    virtual void stroke_box(const Rect& box, const Corners& radii, const Edges& widths,
                            Color color) = 0;
    virtual void draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) = 0;
    // The same shadow, where the caller paints over `hidden` with opaque colour right after: a
    // painter that pays for every pixel (a software rasteriser) may leave that part out.
    virtual void draw_shadow_around(const Rect& box, const Corners& radii, const BoxShadow& shadow,
                                    const Rect& hidden) {
        (void)hidden;
        draw_shadow(box, radii, shadow);
    }

    // Nested clips intersect; every push is matched by a pop.
    virtual void push_clip(const Rect& clip) = 0;
    virtual void pop_clip() = 0;

    // Draws text from the box's top-left corner.
    virtual void draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                           TextFit fit) = 0;
};

} // namespace karv::gui
