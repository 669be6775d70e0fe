#pragma once
// The flexbox subset the pages use, computed by our own code: rows and columns, wrapping, gap,
// grow and shrink, padding, borders and margins, fixed, minimum and maximum sizes, percentages,
// alignment, absolute positioning and clipping. Text is measured through the painter, so each
// host lays out with its own fonts; a text wider than its box breaks at words unless it is set
// to be cut.

#include "gui/toolkit/element.hpp"
#include "gui/toolkit/painter.hpp"

namespace karv::gui {

// What texts inherit at the root when the root sets nothing.
struct RootText {
    Font font;
    Color color = rgb(0, 0, 0);
};

// Lays out `root` to fill `viewport` (its own size styles are not consulted) and leaves the
// result on every node (`Node::computed`).
void layout(Element& root, Size viewport, Painter& painter, const RootText& defaults = {});

} // namespace karv::gui
