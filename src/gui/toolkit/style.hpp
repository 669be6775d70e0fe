#pragma once
// The look and the layout of one element. Text properties (size, weight, family, colour, how
// text is cut) are inherited by every descendant that sets none of its own; everything else
// belongs to the element alone.

#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/length.hpp"
#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/window.hpp"

#include <cmath>
#include <optional>
#include <vector>

namespace karv::gui {

// A colour with an opacity between 0 and 1 ("black at 0.35").
constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity) {
    float a = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    return {r, g, b, static_cast<std::uint8_t>(a * 255.0f + 0.5f)};
}

enum class Direction { Row, Column };
enum class Align { Start, Center, End, Stretch };
enum class Justify { Start, Center, End, SpaceBetween };
enum class Position { InFlow, Absolute };

struct EdgeLengths {
    Length top = px(0);
    Length right = px(0);
    Length bottom = px(0);
    Length left = px(0);

    friend bool operator==(const EdgeLengths&, const EdgeLengths&) = default;
};

struct CornerLengths {
    Length top_left = px(0);
    Length top_right = px(0);
    Length bottom_right = px(0);
    Length bottom_left = px(0);

    friend bool operator==(const CornerLengths&, const CornerLengths&) = default;
};

// Colours that change while the pointer is over an element or the mouse is held on it.
struct Look {
    std::optional<Color> background;
    std::optional<Color> border_color;
    std::optional<Color> text_color;

    bool empty() const { return !background && !border_color && !text_color; }
    friend bool operator==(const Look&, const Look&) = default;
};

// The inherited part: unset fields take the parent's value.
struct TextStyle {
    std::optional<Length> size; // px or rem; a percentage is of the parent's text size
    std::optional<int> weight;
    std::optional<FontFamily> family;
    std::optional<Color> color;
    std::optional<TextFit> fit; // Wrap unless told

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Style {
    // Every element lays out its children as a flex container; a column with stretched
    // children behaves like a plain block.
    Direction direction = Direction::Column;
    bool wrap = false;
    float grow = 0;
    float shrink = 1;
    Length gap = px(0);
    Align align_items = Align::Stretch;
    std::optional<Align> align_self;
    Justify justify = Justify::Start;

    EdgeLengths padding;
    EdgeLengths margin;
    Edges border_widths;               // px
    std::optional<Color> border_color; // the text colour when unset
    CornerLengths radius;

    Length width;
    Length height;
    Length min_width;
    Length min_height;
    Length max_width;
    Length max_height;

    Position position = Position::InFlow;
    Length top;
    Length right;
    Length bottom;
    Length left;

    std::optional<Color> background;
    TextStyle text;
    std::vector<BoxShadow> shadows;
    bool overflow_x_hidden = false;
    bool overflow_y_hidden = false;
    std::optional<Cursor> cursor;

    Look hover;
    Look pressed;
};

} // namespace karv::gui
