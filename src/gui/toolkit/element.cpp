/*
 * Implements the chainable setters that fill in one node of the element tree. Each call writes
 * through the shared node pointer, either into the node itself (identity, content, handlers,
 * flags) or into its style, and returns the same handle so that calls can be strung together.
 * Nothing is measured or drawn here; the values only wait on the node for later use. Because
 * copies of a handle share the node, a change made through one copy shows in all of them,
 * including a copy already added to a parent.
 */
#include "gui/toolkit/element.hpp"

namespace karv::gui {

// Every default-constructed element gets a node of its own, while copying an element shares the
// existing one. Moving from an element leaves its pointer null, so a handle passed on with
// std::move must not be used for further setters.
Element::Element() : node_(std::make_shared<Node>()) {}

// Defines one setter. The parameter list is passed with its own parentheses, and the body is
// variadic because braces do not shield commas from the preprocessor: {all, all, all, all} arrives
// as several arguments and __VA_ARGS__ joins them again. The cast to void keeps setters that touch
// only the node from warning about the unused s. The body is pasted before a semicolon, so it can
// be an expression or a whole for statement.
#define KARV_SET(method, params, ...)                                                              \
    Element& Element::method params {                                                              \
        Style& s = node_->style;                                                                   \
        (void)s;                                                                                   \
        __VA_ARGS__;                                                                               \
        return *this;                                                                              \
    }

// Most setters overwrite, so order matters: padding(rem(1)) and then padding_top(rem(2)) leaves 2
// rem on top and 1 rem elsewhere, while the reverse order leaves 1 rem on all sides. The child,
// children and shadow setters append instead. The last one, style, replaces the whole Style, which
// drops earlier styling calls but keeps id, text, children and handlers, since those live on the
// node.
KARV_SET(id, (std::string id), node_->id = std::move(id))
KARV_SET(text, (std::string text), node_->text = std::move(text))
KARV_SET(child, (Element child), node_->children.push_back(std::move(child)))
KARV_SET(child, (std::string text), node_->children.push_back(gui::text(std::move(text))))
KARV_SET(child, (const char* text), node_->children.push_back(gui::text(text)))
KARV_SET(children, (std::vector<Element> children),
         for (auto& c
              : children) node_->children.push_back(std::move(c)))

KARV_SET(on_click, (ClickHandler handler), node_->on_click = std::move(handler))
KARV_SET(on_key_down, (KeyHandler handler), node_->on_key_down = std::move(handler))
KARV_SET(track_focus, (FocusHandle handle), node_->focus = std::move(handle))
KARV_SET(occlude, (), node_->occludes = true)
KARV_SET(modal_layer, (), node_->modal = true)
KARV_SET(cursor, (Cursor cursor), s.cursor = cursor)

KARV_SET(flex_row, (), s.direction = Direction::Row)
KARV_SET(flex_col, (), s.direction = Direction::Column)
KARV_SET(flex_wrap, (), s.wrap = true)
KARV_SET(gap, (Length gap), s.gap = gap)
KARV_SET(items_start, (), s.align_items = Align::Start)
KARV_SET(items_center, (), s.align_items = Align::Center)
KARV_SET(items_end, (), s.align_items = Align::End)
KARV_SET(items_stretch, (), s.align_items = Align::Stretch)
KARV_SET(self_start, (), s.align_self = Align::Start)
KARV_SET(self_center, (), s.align_self = Align::Center)
KARV_SET(self_end, (), s.align_self = Align::End)
KARV_SET(justify_start, (), s.justify = Justify::Start)
KARV_SET(justify_center, (), s.justify = Justify::Center)
KARV_SET(justify_end, (), s.justify = Justify::End)
KARV_SET(justify_between, (), s.justify = Justify::SpaceBetween)
KARV_SET(grow, (float factor), s.grow = factor)
KARV_SET(shrink, (float factor), s.shrink = factor)

KARV_SET(padding, (Length all), s.padding = {all, all, all, all})
KARV_SET(padding_x, (Length v), s.padding.left = s.padding.right = v)
KARV_SET(padding_y, (Length v), s.padding.top = s.padding.bottom = v)
KARV_SET(padding_top, (Length v), s.padding.top = v)
KARV_SET(padding_right, (Length v), s.padding.right = v)
KARV_SET(padding_bottom, (Length v), s.padding.bottom = v)
KARV_SET(padding_left, (Length v), s.padding.left = v)
KARV_SET(margin, (Length all), s.margin = {all, all, all, all})
KARV_SET(margin_top, (Length v), s.margin.top = v)
KARV_SET(margin_right, (Length v), s.margin.right = v)
KARV_SET(margin_bottom, (Length v), s.margin.bottom = v)
KARV_SET(margin_left, (Length v), s.margin.left = v)
KARV_SET(border, (float w), s.border_widths = {w, w, w, w})
KARV_SET(border_top, (float w), s.border_widths.top = w)
KARV_SET(border_right, (float w), s.border_widths.right = w)
KARV_SET(border_bottom, (float w), s.border_widths.bottom = w)
KARV_SET(border_left, (float w), s.border_widths.left = w)
KARV_SET(border_color, (Color color), s.border_color = color)
KARV_SET(rounded, (Length r), s.radius = {r, r, r, r})
KARV_SET(rounded_top, (Length r), s.radius.top_left = s.radius.top_right = r)
KARV_SET(rounded_top_left, (Length r), s.radius.top_left = r)
KARV_SET(rounded_top_right, (Length r), s.radius.top_right = r)
KARV_SET(rounded_bottom_right, (Length r), s.radius.bottom_right = r)
KARV_SET(rounded_bottom_left, (Length r), s.radius.bottom_left = r)

KARV_SET(width, (Length v), s.width = v)
KARV_SET(height, (Length v), s.height = v)
KARV_SET(size, (Length w, Length h), (s.width = w, s.height = h))
KARV_SET(min_width, (Length v), s.min_width = v)
KARV_SET(min_height, (Length v), s.min_height = v)
KARV_SET(max_width, (Length v), s.max_width = v)
KARV_SET(max_height, (Length v), s.max_height = v)

KARV_SET(absolute, (), s.position = Position::Absolute)
KARV_SET(top, (Length v), s.top = v)
KARV_SET(right, (Length v), s.right = v)
KARV_SET(bottom, (Length v), s.bottom = v)
KARV_SET(left, (Length v), s.left = v)

KARV_SET(bg, (Color color), s.background = color)
KARV_SET(shadow, (BoxShadow shadow), s.shadows.push_back(shadow))
KARV_SET(overflow_hidden, (), s.overflow_x_hidden = s.overflow_y_hidden = true)
KARV_SET(overflow_x_hidden, (), s.overflow_x_hidden = true)
KARV_SET(overflow_y_hidden, (), s.overflow_y_hidden = true)
KARV_SET(hover, (Look look), s.hover = look)
KARV_SET(pressed, (Look look), s.pressed = look)

KARV_SET(text_color, (Color color), s.text.color = color)
KARV_SET(text_size, (Length size), s.text.size = size)
KARV_SET(font_weight, (int weight), s.text.weight = weight)
KARV_SET(font_family, (FontFamily family), s.text.family = family)
KARV_SET(text_ellipsis, (), s.text.fit = TextFit::Ellipsis)
KARV_SET(whitespace_nowrap, (), s.text.fit = TextFit::Clip)

KARV_SET(style, (const Style& style), s = style)

#undef KARV_SET

} // namespace karv::gui
