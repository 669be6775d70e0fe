#pragma once
// The element tree a view builds on every redraw. An `Element` is a cheap handle to one node;
// the builder methods change the node and return the handle, so a page writes
//
//     div().id("menu-new").flex_row().padding_x(rem(0.75)).child("New machine").on_click(f)
//
// A node with text is a leaf that shows that text inside its padding; `child("...")` adds such a
// leaf that only inherits. Lengths are px, rem (16 px) or percentages of the containing box.

#include "gui/toolkit/focus.hpp"
#include "gui/toolkit/style.hpp"
#include "gui/toolkit/window.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace karv::gui {

struct Node;

using ClickHandler = std::function<void()>;
using KeyHandler = std::function<void(const KeyDown&)>;

class Element {
  public:
    Element();

    Node& node() { return *node_; }
    const Node& node() const { return *node_; }
    std::shared_ptr<Node> share() const { return node_; }

    // Identity and content.
    Element& id(std::string id);
    Element& text(std::string text);
    Element& child(Element child);
    Element& child(std::string text);
    Element& child(const char* text);
    Element& children(std::vector<Element> children);

    // Behaviour.
    Element& on_click(ClickHandler handler);
    Element& on_key_down(KeyHandler handler);
    Element& track_focus(FocusHandle handle);
    // Mouse events that land inside this element stop at it: its ancestors get no click, hover
    // or press from them (a dialog box over the layer that closes it).
    Element& occlude();
    // A layer that holds the keyboard while it is in the tree (a dialog): keys reach only the
    // focused element inside it, and a focus outside it is dropped.
    Element& modal_layer();
    Element& cursor(Cursor cursor);
    Element& cursor_pointer() { return cursor(Cursor::PointingHand); }

    // Flex container.
    Element& flex_row();
    Element& flex_col();
    Element& flex_wrap();
    Element& gap(Length gap);
    Element& items_start();
    Element& items_center();
    Element& items_end();
    Element& items_stretch();
    Element& self_start();
    Element& self_center();
    Element& self_end();
    Element& justify_start();
    Element& justify_center();
    Element& justify_end();
    Element& justify_between();
    Element& grow(float factor = 1);
    Element& shrink(float factor);

    // Box.
    Element& padding(Length all);
    Element& padding_x(Length left_right);
    Element& padding_y(Length top_bottom);
    Element& padding_top(Length top);
    Element& padding_right(Length right);
    Element& padding_bottom(Length bottom);
    Element& padding_left(Length left);
    Element& margin(Length all);
    Element& margin_top(Length top);
    Element& margin_right(Length right);
    Element& margin_bottom(Length bottom);
    Element& margin_left(Length left);
    Element& border(float width_px); // all four sides
    Element& border_top(float width_px);
    Element& border_right(float width_px);
    Element& border_bottom(float width_px);
    Element& border_left(float width_px);
    Element& border_color(Color color);
    Element& rounded(Length radius); // all four corners
    Element& rounded_top(Length radius);
    Element& rounded_top_left(Length radius);
    Element& rounded_top_right(Length radius);
    Element& rounded_bottom_right(Length radius);
    Element& rounded_bottom_left(Length radius);

    // Sizes.
    Element& width(Length width);
    Element& height(Length height);
    Element& size(Length width, Length height);
    Element& w_full() { return width(percent(100)); }
    Element& h_full() { return height(percent(100)); }
    Element& size_full() { return size(percent(100), percent(100)); }
    Element& min_width(Length width);
    Element& min_height(Length height);
    Element& max_width(Length width);
    Element& max_height(Length height);

    // Positioning: an absolute element is placed in its parent's padding box and takes no room
    // among its siblings.
    Element& absolute();
    Element& top(Length top);
    Element& right(Length right);
    Element& bottom(Length bottom);
    Element& left(Length left);

    // Paint.
    Element& bg(Color color);
    Element& shadow(BoxShadow shadow);
    Element& overflow_hidden();
    Element& overflow_x_hidden();
    Element& overflow_y_hidden();
    Element& hover(Look look);
    Element& pressed(Look look);

    // Text (inherited).
    Element& text_color(Color color);
    Element& text_size(Length size);
    Element& font_weight(int weight);
    Element& bold() { return font_weight(700); }
    Element& font_family(FontFamily family);
    Element& text_ellipsis();
    Element& whitespace_nowrap();

    Element& style(const Style& style);

  private:
    std::shared_ptr<Node> node_;
};

// What the layout leaves on a node: where it is and how its text is drawn.
struct Computed {
    Rect rect;    // the border box, in window coordinates
    Rect content; // inside the padding and the border
    Rect visible; // the part not cut by the clips of its ancestors
    Font font;    // for its text, resolved through inheritance
    Color text_color;
    TextFit fit = TextFit::Wrap;
    // False for an element the layout cut off whole (below the bottom edge of a box that clips
    // it) and did not lay out: nothing of it or its descendants is drawn or hit.
    bool laid_out = false;
};

struct Node {
    std::string id; // empty: none
    Style style;
    std::optional<std::string> text;
    std::vector<Element> children;
    ClickHandler on_click;
    KeyHandler on_key_down;
    std::optional<FocusHandle> focus;
    bool occludes = false;
    bool modal = false;

    Computed computed;
};

inline Element div() {
    return Element();
}
inline Element text(std::string content) {
    Element e;
    e.text(std::move(content));
    return e;
}

} // namespace karv::gui
