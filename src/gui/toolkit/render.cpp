#include "gui/toolkit/render.hpp"

#include <algorithm>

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

class Renderer {
  public:
    Renderer(Painter& painter, const Interaction& interaction)
        : painter_(painter), interaction_(interaction) {}

    void paint(const Node& node, std::optional<Color> inherited_look_color) {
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
            return;

        if (visible) {
            Corners radii = resolve_radii(s.radius, c.rect);
            for (const auto& shadow : s.shadows)
                painter_.draw_shadow(c.rect, radii, shadow);
            if (auto bg = look.background ? look.background : s.background)
                painter_.fill_box(c.rect, radii, *bg);
            const Edges& w = s.border_widths;
            if (w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0) {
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
