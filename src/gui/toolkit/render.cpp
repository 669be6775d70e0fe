#include "gui/toolkit/render.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace karv::gui {

Corners resolve_radii(const CornerLengths& radii, const Rect& box) {
    float limit = std::min(box.width, box.height) / 2;
    float basis = std::min(box.width, box.height);
    auto one = [&](const Length& r) {
        return std::clamp(r.resolve(basis).value_or(0), 0.0f, std::max(0.0f, limit));
    };
    return {one(radii.top_left), one(radii.top_right), one(radii.bottom_right),
            one(radii.bottom_left)};
}

namespace {

// Whether the element paints every pixel of its visible part in an opaque colour, whatever the
// pointer does.
bool paints_opaque(const Node& node) {
    const Style& s = node.style;
    auto opaque = [](const std::optional<Color>& c) { return !c || c->a == 255; };
    if (!node.computed.laid_out || !s.background || s.background->a != 255 ||
        !opaque(s.hover.background) || !opaque(s.pressed.background))
        return false;
    Corners r = resolve_radii(s.radius, node.computed.rect);
    return r.top_left == 0 && r.top_right == 0 && r.bottom_right == 0 && r.bottom_left == 0;
}

// Whether the spans, taken together, leave no gap between `from` and `to`.
bool spans_cover(std::vector<std::pair<float, float>>& spans, float from, float to) {
    constexpr float seam = 0.01f;
    std::sort(spans.begin(), spans.end());
    float reached = from;
    for (const auto& [start, end] : spans) {
        if (start > reached + seam)
            return false;
        reached = std::max(reached, end);
    }
    return reached >= to - seam;
}

// Where opaque children paint over all of `area`, the lines along which they meet and along which
// they end at the area's edges (y for bands stacked top to bottom, x for bands side by side).
struct Cover {
    bool stacked = true;
    std::vector<std::pair<float, float>> spans;
};

// Whether opaque children paint over all of `area`: bands across its whole width stacked from
// its top to its bottom (a column of strips), or across its whole height side by side.
std::optional<Cover> hidden_by_children(const Node& node, const Rect& area) {
    std::vector<std::pair<float, float>> across, down;
    for (const auto& child : node.children) {
        const Node& c = child.node();
        if (!paints_opaque(c))
            continue;
        const Rect& v = c.computed.visible;
        if (v.x <= area.x && v.right() >= area.right())
            across.emplace_back(v.y, v.bottom());
        if (v.y <= area.y && v.bottom() >= area.bottom())
            down.emplace_back(v.x, v.right());
    }
    if (!across.empty() && spans_cover(across, area.y, area.bottom()))
        return Cover{true, std::move(across)};
    if (!down.empty() && spans_cover(down, area.x, area.right()))
        return Cover{false, std::move(down)};
    return std::nullopt;
}

// The box's colour under the lines where the children's edges meet and along the area's own
// edges, a pixel either side: a painter that smooths edges blends a child's edge pixels with what
// lies below them, and that stays the box's colour, as when it filled all of itself.
void paint_seams(Painter& painter, const Cover& cover, const Rect& area, Color color) {
    auto band = [&](float at) {
        float from = std::max(cover.stacked ? area.y : area.x, at - 1);
        float to = std::min(cover.stacked ? area.bottom() : area.right(), at + 1);
        if (to <= from)
            return;
        Rect strip = cover.stacked ? Rect{area.x, from, area.width, to - from}
                                   : Rect{from, area.y, to - from, area.height};
        painter.fill_box(strip, {}, color);
    };
    for (const auto& [start, end] : cover.spans) {
        band(start);
        band(end);
    }
    // The other two edges of the area, all along.
    Rect first = cover.stacked ? Rect{area.x, area.y, std::min(1.0f, area.width), area.height}
                               : Rect{area.x, area.y, area.width, std::min(1.0f, area.height)};
    Rect last = cover.stacked ? Rect{std::max(area.x, area.right() - 1), area.y,
                                     std::min(1.0f, area.width), area.height}
                              : Rect{area.x, std::max(area.y, area.bottom() - 1), area.width,
                                     std::min(1.0f, area.height)};
    painter.fill_box(first, {}, color);
    painter.fill_box(last, {}, color);
}

class Renderer {
  public:
    Renderer(Painter& painter, const Interaction& interaction)
        : painter_(painter), interaction_(interaction) {}

    void paint(const Node& node, std::optional<Color> inherited_look_color) {
        const Style& s = node.style;
        const Computed& c = node.computed;
        if (!c.laid_out)
            return;

        Look look;
        std::string key = element_key(node, path_);
        if (!s.hover.empty() && interaction_.hovered.count(key))
            merge(look, s.hover);
        if (!s.pressed.empty() && interaction_.pressed == key)
            merge(look, s.pressed);

        // A look's text colour reaches the descendants that set no colour of their own.
        Color text_color = c.text_color;
        std::optional<Color> look_color = s.text.color ? std::nullopt : inherited_look_color;
        if (look.text_color)
            look_color = look.text_color;
        if (look_color)
            text_color = *look_color;

        bool visible = c.visible.width > 0 && c.visible.height > 0;
        bool clipping = s.overflow_x_hidden || s.overflow_y_hidden;
        if (!visible && clipping)
            return;

        if (visible) {
            Corners radii = resolve_radii(s.radius, c.rect);
            // A box whose children paint over all of it shows nothing of its own: on a software
            // rasteriser every pixel painted twice costs.
            auto bg = look.background ? look.background : s.background;
            const Edges& w = s.border_widths;
            bool bordered = w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0;
            std::optional<Cover> cover;
            if (bg && !bordered && !node.text)
                cover = hidden_by_children(node, c.visible);
            // An opaque fill hides its shadow's middle: past the rounded corners (and a pixel
            // more for the edge's smoothing) nothing of the shadow shows.
            bool opaque_fill = bg && bg->a == 255 && !cover;
            float corner = std::max({radii.top_left, radii.top_right, radii.bottom_right,
                                     radii.bottom_left, 0.0f}) +
                           1;
            Rect hidden{c.rect.x + corner, c.rect.y + corner, c.rect.width - 2 * corner,
                        c.rect.height - 2 * corner};
            for (const auto& shadow : s.shadows) {
                if (opaque_fill && hidden.width > 0 && hidden.height > 0)
                    painter_.draw_shadow_around(c.rect, radii, shadow, hidden);
                else
                    painter_.draw_shadow(c.rect, radii, shadow);
            }
            if (bg && cover)
                paint_seams(painter_, *cover, c.visible, *bg);
            else if (bg)
                painter_.fill_box(c.rect, radii, *bg);
            if (bordered) {
                Color border =
                    look.border_color ? *look.border_color : s.border_color.value_or(text_color);
                painter_.stroke_box(c.rect, radii, w, border);
            }
        }

        if (clipping)
            painter_.push_clip(clip_rect(node));
        if (node.text) {
            if (visible && !node.text->empty())
                painter_.draw_text(c.content, *node.text, c.font, text_color, c.fit);
        } else {
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                path_.push_back(i);
                paint(node.children[i].node(), look_color);
                path_.pop_back();
            }
        }
        if (clipping)
            painter_.pop_clip();
    }

  private:
    static void merge(Look& into, const Look& from) {
        if (from.background)
            into.background = from.background;
        if (from.border_color)
            into.border_color = from.border_color;
        if (from.text_color)
            into.text_color = from.text_color;
    }

    // The padding box on the axes the element clips, unbounded on the others.
    static Rect clip_rect(const Node& node) {
        const Rect& r = node.computed.rect;
        const Edges& b = node.style.border_widths;
        Rect clip{r.x + b.left, r.y + b.top, std::max(0.0f, r.width - b.left - b.right),
                  std::max(0.0f, r.height - b.top - b.bottom)};
        constexpr float far = 1e7f;
        if (!node.style.overflow_x_hidden) {
            clip.x = -far;
            clip.width = 2 * far;
        }
        if (!node.style.overflow_y_hidden) {
            clip.y = -far;
            clip.height = 2 * far;
        }
        return clip;
    }

    Painter& painter_;
    const Interaction& interaction_;
    std::vector<std::size_t> path_;
};

} // namespace

void paint(const Element& root, Painter& painter, const Interaction& interaction) {
    Renderer(painter, interaction).paint(root.node(), std::nullopt);
}

} // namespace karv::gui
