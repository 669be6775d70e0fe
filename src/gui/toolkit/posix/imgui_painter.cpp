#include "gui/toolkit/posix/imgui_painter.hpp"

#include "gui/toolkit/text_cut.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace karv::gui::posix {
namespace {

// Widths within this much of each other count as equal (rounding in the layout's sums).
constexpr float fit_slack = 0.5f;

ImU32 to_imgui(Color c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

} // namespace

ImGuiPainter::ImGuiPainter(float pixel_scale)
    : fonts_(*ImGui::GetIO().Fonts, pixel_scale), list_(&shared_) {
    shared_.SetCircleTessellationMaxError(0.30f);
    shared_.CurveTessellationTol = 1.25f;
    shared_.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                           ImDrawListFlags_AllowVtxOffset;
    shared_.ClipRectFullscreen = ImVec4(-8192, -8192, 8192, 8192);
}

Result<std::unique_ptr<ImGuiPainter>> ImGuiPainter::create(float pixel_scale) {
    std::unique_ptr<ImGuiPainter> painter(new ImGuiPainter(pixel_scale));
    KARV_TRY(painter->fonts_.load_defaults());
    // The renderer's shader and buffers, and the texture of the atlas just built.
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects())
        return error_message("cannot set up OpenGL drawing");
    KARV_TRY(painter->upload_atlas());
    return painter;
}

Status ImGuiPainter::upload_atlas() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    if (!ImGui_ImplOpenGL3_CreateFontsTexture())
        return error_message("cannot upload the font atlas to OpenGL");
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    shared_.TexUvWhitePixel = atlas.TexUvWhitePixel;
    shared_.TexUvLines = atlas.TexUvLines;
    shared_.Font = atlas.Fonts.empty() ? nullptr : atlas.Fonts[0];
    shared_.FontSize = shared_.Font ? shared_.Font->FontSize : 13;
    return success();
}

void ImGuiPainter::start_list() {
    list_._ResetForNewFrame();
    list_.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list_.PushClipRect(ImVec2(0, 0), ImVec2(size_.width, size_.height), false);
}

void ImGuiPainter::begin_frame(Size size) {
    size_ = size;
    in_frame_ = true;
    another_frame_ = false;
    fonts_.start_frame();
    // What the last frame asked for while drawing: bake it before anything is drawn.
    if (fonts_.has_wanted() && fonts_.rebuild().ok())
        (void)upload_atlas();
    start_list();
}

void ImGuiPainter::end_frame(Size framebuffer) {
    in_frame_ = false;
    list_._PopUnusedDrawCmd();
    ImDrawList* lists[] = {&list_};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list_.VtxBuffer.Size;
    data.TotalIdxCount = list_.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(size_.width, size_.height);
    data.FramebufferScale = ImVec2(size_.width > 0 ? framebuffer.width / size_.width : 1,
                                   size_.height > 0 ? framebuffer.height / size_.height : 1);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

ImFont* ImGuiPainter::font_for(const Font& font, std::string_view text) {
    bool new_glyphs = fonts_.want_glyphs(text);
    ImFont* baked = fonts_.find(font);
    if (baked && !new_glyphs)
        return baked;
    // Nothing drawn yet in this frame (or no frame at all): bake the new size or glyphs at once.
    // Once drawing has begun the old texture is in use, so draw from the nearest size (new
    // glyphs as "�") and redraw.
    bool list_untouched = !in_frame_ || list_.VtxBuffer.Size == 0;
    ImFont* nearest = baked ? baked : fonts_.want(font);
    if (list_untouched && fonts_.rebuild().ok() && upload_atlas().ok()) {
        if (in_frame_)
            start_list();
        if (ImFont* rebuilt = fonts_.find(font))
            return rebuilt;
    }
    another_frame_ = true;
    return nearest;
}

Size ImGuiPainter::measure_text(std::string_view text, const Font& font,
                                std::optional<float> wrap_width) {
    ImFont* f = font_for(font, text);
    float size = line_height(font);
    if (!f)
        return {0, size};
    ImVec2 measured = f->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    if (wrap_width && measured.x > *wrap_width + fit_slack)
        measured = f->CalcTextSizeA(size, FLT_MAX, std::max(*wrap_width, 1.0f), text.data(),
                                    text.data() + text.size());
    return {measured.x, std::max(measured.y, size)};
}

void ImGuiPainter::path_rounded(const Rect& box, const Corners& r) {
    float x0 = box.x, y0 = box.y, x1 = box.right(), y1 = box.bottom();
    list_.PathArcTo(ImVec2(x0 + r.top_left, y0 + r.top_left), r.top_left, IM_PI, IM_PI * 1.5f);
    list_.PathArcTo(ImVec2(x1 - r.top_right, y0 + r.top_right), r.top_right, IM_PI * 1.5f,
                    IM_PI * 2.0f);
    list_.PathArcTo(ImVec2(x1 - r.bottom_right, y1 - r.bottom_right), r.bottom_right, 0,
                    IM_PI * 0.5f);
    list_.PathArcTo(ImVec2(x0 + r.bottom_left, y1 - r.bottom_left), r.bottom_left, IM_PI * 0.5f,
                    IM_PI);
}

void ImGuiPainter::fill_box(const Rect& box, const Corners& radii, Color color) {
    if (box.width <= 0 || box.height <= 0 || color.a == 0)
        return;
    path_rounded(box, radii);
    list_.PathFillConvex(to_imgui(color));
}

void ImGuiPainter::stroke_box(const Rect& box, const Corners& radii, const Edges& w, Color color) {
    ImU32 col = to_imgui(color);
    if (w.top == w.right && w.top == w.bottom && w.top == w.left) {
        // One width all round: a closed stroke along the middle of the border.
        float h = w.top / 2;
        Rect inner{box.x + h, box.y + h, box.width - w.top, box.height - w.top};
        Corners r{std::max(0.0f, radii.top_left - h), std::max(0.0f, radii.top_right - h),
                  std::max(0.0f, radii.bottom_right - h), std::max(0.0f, radii.bottom_left - h)};
        path_rounded(inner, r);
        list_.PathStroke(col, ImDrawFlags_Closed, w.top);
        return;
    }
    // Sides of their own widths: each side a strip between its corners, and the half of each
    // rounded corner next to it an arc of that side's width.
    float x0 = box.x, y0 = box.y, x1 = box.right(), y1 = box.bottom();
    auto strip = [&](float ax, float ay, float bx, float by) {
        if (bx > ax && by > ay)
            list_.AddRectFilled(ImVec2(ax, ay), ImVec2(bx, by), col);
    };
    auto arc = [&](float cx, float cy, float radius, float width, float from, float to) {
        if (radius <= 0 || width <= 0)
            return;
        list_.PathArcTo(ImVec2(cx, cy), std::max(0.5f, radius - width / 2), from, to);
        list_.PathStroke(col, 0, width);
    };
    const Corners& r = radii;
    if (w.top > 0) {
        strip(x0 + r.top_left, y0, x1 - r.top_right, y0 + w.top);
        arc(x0 + r.top_left, y0 + r.top_left, r.top_left, w.top, IM_PI * 1.25f, IM_PI * 1.5f);
        arc(x1 - r.top_right, y0 + r.top_right, r.top_right, w.top, IM_PI * 1.5f, IM_PI * 1.75f);
    }
    if (w.bottom > 0) {
        strip(x0 + r.bottom_left, y1 - w.bottom, x1 - r.bottom_right, y1);
        arc(x1 - r.bottom_right, y1 - r.bottom_right, r.bottom_right, w.bottom, 0, IM_PI * 0.25f);
        arc(x0 + r.bottom_left, y1 - r.bottom_left, r.bottom_left, w.bottom, IM_PI * 0.75f, IM_PI);
    }
    if (w.left > 0) {
        strip(x0, y0 + r.top_left, x0 + w.left, y1 - r.bottom_left);
        arc(x0 + r.top_left, y0 + r.top_left, r.top_left, w.left, IM_PI, IM_PI * 1.25f);
        arc(x0 + r.bottom_left, y1 - r.bottom_left, r.bottom_left, w.left, IM_PI * 0.75f, IM_PI);
    }
    if (w.right > 0) {
        strip(x1 - w.right, y0 + r.top_right, x1, y1 - r.bottom_right);
        arc(x1 - r.top_right, y0 + r.top_right, r.top_right, w.right, IM_PI * 1.75f, IM_PI * 2);
        arc(x1 - r.bottom_right, y1 - r.bottom_right, r.bottom_right, w.right, 0, IM_PI * 0.25f);
    }
}

void ImGuiPainter::draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) {
    // A blur drawn as layers growing outwards, each adding a share of the colour: the middle
    // gets all of it, the edge of the blur almost none.
    int layers = std::clamp(static_cast<int>(std::ceil(shadow.blur / 2)), 1, 12);
    Color layer = shadow.color;
    layer.a = static_cast<std::uint8_t>(std::max(1, shadow.color.a / layers));
    for (int i = 0; i < layers; ++i) {
        float t = layers == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(layers - 1);
        float grow = shadow.spread + shadow.blur * (0.5f - t);
        Rect r{box.x + shadow.offset_x - grow, box.y + shadow.offset_y - grow, box.width + 2 * grow,
               box.height + 2 * grow};
        if (r.width <= 0 || r.height <= 0)
            continue;
        Corners c{std::max(0.0f, radii.top_left + grow), std::max(0.0f, radii.top_right + grow),
                  std::max(0.0f, radii.bottom_right + grow),
                  std::max(0.0f, radii.bottom_left + grow)};
        float limit = std::min(r.width, r.height) / 2;
        c = {std::min(c.top_left, limit), std::min(c.top_right, limit),
             std::min(c.bottom_right, limit), std::min(c.bottom_left, limit)};
        fill_box(r, c, layer);
    }
}

void ImGuiPainter::draw_shadow_around(const Rect& box, const Corners& radii,
                                      const BoxShadow& shadow, const Rect& hidden) {
    // The layers are drawn once, under the clip of the band above the hidden part, and their
    // triangles drawn again under the bands below, left and right of it: every pixel outside it
    // gets the same layers in the same order, and none inside it is shaded. The scissor is in
    // whole pixels, so the bands tile only with whole-pixel edges.
    const ImVec4 clip = list_._CmdHeader.ClipRect;
    auto whole = [](float v) { return v == std::floor(v); };
    float hx0 = std::ceil(hidden.x), hy0 = std::ceil(hidden.y);
    float hx1 = std::floor(hidden.right()), hy1 = std::floor(hidden.bottom());
    if (!whole(clip.x) || !whole(clip.y) || !whole(clip.z) || !whole(clip.w) || hx1 <= hx0 ||
        hy1 <= hy0 || hx0 < clip.x || hy0 < clip.y || hx1 > clip.z || hy1 > clip.w ||
        size_.width != std::floor(size_.width) || size_.height != std::floor(size_.height)) {
        draw_shadow(box, radii, shadow);
        return;
    }
    const ImVec4 bands[] = {{clip.x, clip.y, clip.z, hy0},
                            {clip.x, hy1, clip.z, clip.w},
                            {clip.x, hy0, hx0, hy1},
                            {hx1, hy0, clip.z, hy1}};
    int first = -1;
    int idx_begin = 0;
    int count = 0;
    for (int b = 0; b < 4; ++b) {
        const ImVec4& band = bands[b];
        if (band.z <= band.x || band.w <= band.y)
            continue;
        list_.PushClipRect(ImVec2(band.x, band.y), ImVec2(band.z, band.w), false);
        if (first < 0) {
            first = b;
            idx_begin = list_.IdxBuffer.Size;
            unsigned vtx_offset = list_._CmdHeader.VtxOffset;
            draw_shadow(box, radii, shadow);
            count = list_.IdxBuffer.Size - idx_begin;
            // Copied triangles need one vertex offset: when the layers went past the 16-bit
            // indices into a new block, each band draws its own.
            if (list_._CmdHeader.VtxOffset != vtx_offset)
                count = -1;
        } else if (count < 0) {
            draw_shadow(box, radii, shadow);
        } else if (count > 0) {
            list_.PrimReserve(count, 0);
            ImDrawIdx* to = list_._IdxWritePtr;
            std::copy_n(list_.IdxBuffer.Data + idx_begin, count, to);
            list_._IdxWritePtr = to + count;
        }
        list_.PopClipRect();
    }
}

void ImGuiPainter::push_clip(const Rect& clip) {
    list_.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.right(), clip.bottom()), true);
}

void ImGuiPainter::pop_clip() {
    list_.PopClipRect();
}

void ImGuiPainter::draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                             TextFit fit) {
    ImFont* f = font_for(font, text);
    if (!f)
        return;
    float size = line_height(font);
    std::string shown;
    std::string_view drawn = text;
    if (fit == TextFit::Ellipsis) {
        shown = cut_with_ellipsis(text, box.width, [&](std::string_view t) {
            return f->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
        });
        drawn = shown;
    }
    // A text the layout sized to fit on one line stays on one line: ImGui breaks a line that
    // only just fits.
    float wrap = 0;
    if (fit == TextFit::Wrap &&
        f->CalcTextSizeA(size, FLT_MAX, 0, drawn.data(), drawn.data() + drawn.size()).x >
            box.width + fit_slack)
        wrap = std::max(box.width, 1.0f);
    list_.AddText(f, size, ImVec2(box.x, box.y), to_imgui(color), drawn.data(),
                  drawn.data() + drawn.size(), wrap);
}

} // namespace karv::gui::posix
