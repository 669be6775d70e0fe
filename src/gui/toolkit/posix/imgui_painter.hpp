#pragma once
// The Linux painter: one Dear ImGui draw list per frame, rendered by ImGui's OpenGL 3 backend.
// ImGui's widgets, input handling and frame cycle are not used, only its geometry, its font
// atlas and its renderer; so the atlas can be rebuilt whenever a new text size or character
// appears.

#include "core/error.hpp"
#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/posix/font_atlas.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <vector>

namespace karv::gui::posix {

class ImGuiPainter : public Painter {
  public:
    // Needs the ImGui context and its OpenGL renderer set up, with the GL context current.
    static Result<std::unique_ptr<ImGuiPainter>> create(float pixel_scale);

    void begin_frame(Size size);
    // Draws the frame into the current framebuffer of `framebuffer` device pixels.
    void end_frame(Size framebuffer);
    // A text size or a character first met while drawing was drawn from another size or as
    // "�": draw once more.
    bool wants_another_frame() const { return another_frame_; }

    Size measure_text(std::string_view text, const Font& font,
                      std::optional<float> wrap_width) override;
    float line_height(const Font& font) override { return FontAtlas::line_height(font); }
    void fill_box(const Rect& box, const Corners& radii, Color color) override;
    void stroke_box(const Rect& box, const Corners& radii, const Edges& widths,
                    Color color) override;
    void draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) override;
    void draw_shadow_around(const Rect& box, const Corners& radii, const BoxShadow& shadow,
                            const Rect& hidden) override;
    void push_clip(const Rect& clip) override;
    void pop_clip() override;
    void draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                   TextFit fit) override;

  private:
    explicit ImGuiPainter(float pixel_scale);
    // The baked font for `font` with the glyphs of `text` (see FontAtlas).
    ImFont* font_for(const Font& font, std::string_view text);
    Status upload_atlas();
    void start_list();
    void path_rounded(const Rect& box, const Corners& radii);

    FontAtlas fonts_;
    ImDrawListSharedData shared_;
    ImDrawList list_;
    Size size_;
    bool in_frame_ = false;
    bool another_frame_ = false;
};

} // namespace karv::gui::posix
