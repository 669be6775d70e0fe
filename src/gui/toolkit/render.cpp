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

bool covers(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.right() >= inner.right() &&
           outer.bottom() >= inner.bottom();
}

// The last child that lays a translucent colour over the whole window (a dialog's dimming
// layer), of a box that paints all of the window opaque below it.
std::optional<std::size_t> veil_among(const Node& node, const Rect& window) {
    if (!paints_opaque(node) || !covers(node.computed.visible, window))
        return std::nullopt;
    for (std::size_t i = node.children.size(); i-- > 0;) {
        const Node& child = node.children[i].node();
        const Style& s = child.style;
        const Edges& w = s.border_widths;
        Corners r = resolve_radii(s.radius, child.computed.rect);
        if (child.computed.laid_out && s.background && s.background->a > 0 &&
            s.background->a < 255 && !s.hover.background && !s.pressed.background &&
            s.shadows.empty() && w.top == 0 && w.right == 0 && w.bottom == 0 && w.left == 0 &&
            r.top_left == 0 && r.top_right == 0 && r.bottom_right == 0 && r.bottom_left == 0 &&
            covers(child.computed.visible, window))
            return i;
    }
    return std::nullopt;
}

// A colour drawn below translucent `veil`, as it shows through it.
Color through(Color c, Color veil) {
    auto mix = [&](std::uint8_t under, std::uint8_t over) {
        return static_cast<std::uint8_t>((under * (255 - veil.a) + over * veil.a + 127) / 255);
    };
    return {mix(c.r, veil.r), mix(c.g, veil.g), mix(c.b, veil.b), c.a};
}

class Renderer {
  public:
    Renderer(Painter& painter, const Interaction& interaction, const Rect& window)
        : painter_(painter), interaction_(interaction), window_(window) {}

    // A translucent layer over the whole window would shade every pixel once more: what lies
    // below it is painted in the colours that show through it instead, and the layer paints no
    // fill of its own. Blending is linear, so the pixels are the same.
    void paint(const Node& node, std::optional<Color> inherited_look_color) {
        if (!node.computed.laid_out)
            return;
        std::optional<std::size_t> veil = veil_among(node, window_);
        if (!veil) {
            paint_node(node, inherited_look_color, node.children.size());
            return;
        }
        veils_.push_back(*node.children[*veil].node().style.background);
        std::optional<Color> look_color = paint_node(node, inherited_look_color, *veil);
        veils_.pop_back();
        unfilled_ = &node.children[*veil].node();
        paint_children(node, look_color, *veil, node.children.size());
    }

  private:
    // The node, and its children before `children_end`; returns the text colour of its look,
    // which its children inherit.
    std::optional<Color> paint_node(const Node& node, std::optional<Color> inherited_look_color,
                                    std::size_t children_end) {
        const Style& s = node.style;
        const Computed& c = node.computed;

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
            return look_color;

        if (visible && unfilled_ == &node) {
            unfilled_ = nullptr;
        } else if (visible) {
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
            for (BoxShadow shadow : s.shadows) {
                shadow.color = shown(shadow.color);
                if (opaque_fill && hidden.width > 0 && hidden.height > 0)
                    painter_.draw_shadow_around(c.rect, radii, shadow, hidden);
                else
                    painter_.draw_shadow(c.rect, radii, shadow);
            }
            if (bg && cover)
                paint_seams(painter_, *cover, c.visible, shown(*bg));
            else if (bg)
                painter_.fill_box(c.rect, radii, shown(*bg));
            if (bordered) {
                Color border =
                    look.border_color ? *look.border_color : s.border_color.value_or(text_color);
                painter_.stroke_box(c.rect, radii, w, shown(border));
            }
        }

        if (node.text) {
            if (clipping)
                painter_.push_clip(clip_rect(node));
            if (visible && !node.text->empty())
                painter_.draw_text(c.content, *node.text, c.font, shown(text_color), c.fit);
            if (clipping)
                painter_.pop_clip();
        } else {
            paint_children(node, look_color, 0, children_end);
        }
        return look_color;
    }

    // Children `from` to `to` of the node, inside its clip.
    void paint_children(const Node& node, std::optional<Color> look_color, std::size_t from,
                        std::size_t to) {
        bool clipping = node.style.overflow_x_hidden || node.style.overflow_y_hidden;
        if (from >= to)
            return;
        if (clipping)
            painter_.push_clip(clip_rect(node));
        for (std::size_t i = from; i < to; ++i) {
            path_.push_back(i);
            paint(node.children[i].node(), look_color);
            path_.pop_back();
        }
        if (clipping)
            painter_.pop_clip();
    }

    // The colour as it shows through the layers above what is being painted.
    Color shown(Color c) const {
        for (auto it = veils_.rbegin(); it != veils_.rend(); ++it)
            c = through(c, *it);
        return c;
    }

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
    Rect window_;
    std::vector<std::size_t> path_;
    // The layers above what is being painted, the lowest last.
    std::vector<Color> veils_;
    // The veil about to be painted, whose fill the colours below already show.
    const Node* unfilled_ = nullptr;
};

} // namespace

void paint(const Element& root, Painter& painter, const Interaction& interaction) {
    Renderer(painter, interaction, root.node().computed.rect).paint(root.node(), std::nullopt);
}

} // namespace karv::gui
